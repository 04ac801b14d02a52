#include "browser_scene_fixture.h"
