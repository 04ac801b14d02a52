// The factory presets rendered as the program's "-no-ui" command line does
// it, in this process: the stand-alone host adapter over the photo, the
// preset read from the factory data folder into the process-wide filter,
// and the file-list render of the photo with those parameters. The result
// stays in memory instead of being saved over the photo.
//
// GUI thread; one object at a time (it owns the process-wide GeneralFilter).
#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "app/command_line_presets.h"
#include "lab_image.h"
#include "measure_bounds.h"
#include "params/parameter_map.h"

class IGeneralFilter;
class StandaloneHostAdapter;

namespace looksheet {

// One factory preset, as the command line would load it.
struct FactoryLook {
  PresetChoice choice;
  int medium = 0;      // FiMO
  QString mediumName;  // the medium's folder name, "ColorPencil"
  MediumGroup group = MediumGroup::kColour;
  ParameterMap parameters;

  QString Label() const { return choice.category + QStringLiteral(" / ") + choice.name; }
};

// Drawing media: pencil sketch, ink, and comics or stylize in black and
// white; colour pencil and watercolour have bounds of their own.
MediumGroup GroupOfPreset(const ParameterMap& parameters);

class PresetRenderer {
 public:
  PresetRenderer();
  ~PresetRenderer();
  PresetRenderer(const PresetRenderer&) = delete;
  PresetRenderer& operator=(const PresetRenderer&) = delete;

  // Every factory preset of the table, in its order, loaded from the
  // factory data folder; false, with the command line's message, when one
  // cannot be read.
  bool LoadFactoryLooks(QList<FactoryLook>* looks, QString* error);

  // The photo as the render reads it; false with a message when it cannot
  // be read.
  bool OpenPhoto(const QString& path, RgbPicture* photo, QString* error);
  // The open photo painted with the look; false with a message on failure.
  bool Render(const FactoryLook& look, RgbPicture* result, QString* error);

 private:
  std::unique_ptr<StandaloneHostAdapter> host_;
  IGeneralFilter* filter_ = nullptr;
  ParameterMap base_;
  int imageId_ = -1;
};

}  // namespace looksheet
