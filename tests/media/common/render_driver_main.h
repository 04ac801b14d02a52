// The main of a test executable that renders through the media's render
// driver (render/render_driver.h in the test support library).
#pragma once

namespace media_test {

// A QCoreApplication, settings in a temporary store, the debug lines
// dropped, the rows registerMedia adds (may be null), then the tests.
int RenderDriverMain(int argc, char** argv, void (*registerMedia)());

}  // namespace media_test
