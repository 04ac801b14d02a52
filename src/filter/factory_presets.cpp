#include "filter/factory_presets.h"

#include "filter/daubery_filter.h"
#include "params/four_char_code.h"
#include "params/parameter_schema.h"
#include "presets/preset_file.h"
#include "presets/preset_file_name.h"

using namespace Code;

namespace {

const QString kEnglish = QStringLiteral("en-us");

FactoryPreset Look(int medium, const char* category, const char* name, const char* description,
                   ParameterMap values) {
  return {medium,
          QString::fromLatin1(category),
          QString::fromLatin1(name),
          QString::fromLatin1(description),
          std::move(values),
          true};
}

}  // namespace

QList<FactoryPreset> FactoryPresets() {
  const QString cream = RgbColorText(245, 238, 220);
  const QString pastelGround = RgbColorText(185, 155, 115);
  const QString agedPaper = RgbColorText(230, 212, 170);
  const QString sepia = RgbColorText(140, 95, 50);
  const QString warmWhite = RgbColorText(250, 246, 236);

  QList<FactoryPreset> presets;
  presets << FactoryPreset{
      FiOP,
      QStringLiteral("Default"),
      QStringLiteral("Factory Default"),
      QStringLiteral("The neutral starting point: every parameter at its default."),
      {},
      false};

  // Per medium: finer and more detailed, coarser and looser, a different paper.
  presets << Look(FiOP, "Oil Paint", "Fine Detail", "Small, short strokes that keep the detail.",
                  {{PTbs, 16}, {PTet, 0}, {PTth, 100}, {PTma, 70}, {COcv, 75}, {CVpa, 45}, {CVcs, 20}, {COsb, -4},
                   {CObb, 8}})
          // The detail touches over a face bring a smooth photo's strokes
          // closer to it; a little more colour variation keeps them apart.
          << Look(FiOP, "Oil Paint", "Bold Strokes", "Large, long strokes of thick paint.",
                  {{PTbs, 62}, {PTet, 20}, {PTth, 100}, {PTma, 100}, {COcv, 76}, {COsb, 4}, {COcb, 30}, {INcl, 59},
                   {CObb, 16}})
          // Heavy Canvas varies its colours a little more, so that with the
          // sharper detail strokes it still reads as paint on a soft sky.
          << Look(FiOP, "Oil Paint", "Heavy Canvas", "Thick paint on a coarse, cream canvas.",
                  {{CVpa, 100}, {CVpt, FourCC("CVp9")}, {PTth, 40}, {PTbs, 40}, {PTet, 10}, {CVct, cream},
                   {COsb, -4}, {COcv, 70}})

          // A low light shades even flat paste: a brightness that made up for
          // it lifted the darks, a dark sky most, and the saturation made up
          // for its greying. The light stands higher instead. The broad
          // paste takes a bright, small highlight, so its ridges read at a
          // glance; a wider highlight lit the eyes, and a lower light laid
          // the wide ridges' shadows over the lips.
          << Look(FiIM, "Impasto", "Fine Knife", "Small knife strokes with the detail kept.",
                  {{PTbs, 20}, {PTth, 100}, {PTco, 90}, {PTet, 0}, {Brgh, 55}, {Shrp, 40}, {INcl, 60}, {CVpa, 10},
                   {COsb, 0}, {COcv, 70}, {CObb, 12}})
          << Look(FiIM, "Impasto", "Thick Paste", "Broad, curved strokes of heavy paste.",
                  {{PTbs, 40}, {PTth, 100}, {PTco, 90}, {PTsc, 60}, {PTma, 80}, {PTet, 25}, {COsb, 20}, {Brgh, 70},
                   {Shrp, 40}, {INcl, 59}, {CVpa, 10}, {CObb, 12}, {COcb, 40}, {COcv, 20}})
          // Soft Relief's strokes stay small enough to keep the eyes' shapes.
          << Look(FiIM, "Impasto", "Soft Relief", "Thin, short strokes on a smooth ground.",
                  {{PTbs, 38}, {PTth, 70}, {PTma, 25}, {PTet, 0}, {CVpa, 5}, {COsb, -18}, {COcv, 70}, {Brgh, 25},
                   {INcl, 70}, {CObb, -3}})

          // Chalk is matte: the highlight stays low, or every grain of the
          // paper sparkles. The finer cold-press grain reads as a pastel
          // paper's tooth; the rough paper's bumps read as blotches. Chalk
          // laid too thin lets the skin's strokes wash out an eye, and on the
          // toned paper it let the dark ground show as marks across a face.
          // The grain takes chalk away and shows the paper: at full tooth it
          // greyed a dark landscape's shadows and thin dark lines, which the
          // strokes, wider than those lines, already lighten. Less tooth and
          // a little thicker chalk keep the darks dark (thicker still lays
          // too many strokes to stay as fast); more varied sticks, less
          // saturated, keep the chalk from reading as the photo where the
          // grain no longer roughens it. On the broad stick a steeper contrast
          // keeps an iris and pupil dark where the strokes across an eye mix
          // them with the lids and skin.
          // A smooth sky has no detail to tell the three apart, so they differ
          // in the marks themselves: the broad stick is wider and longer and
          // breaks the sky into chalk marks; the fine sticks are short and
          // a little more saturated, a steeper curve holding their darks; the
          // toned paper is a buff ground. At full tooth under thick chalk it
          // showed only as warm grain in the shadows; thin chalk, its dabs
          // lighter and further apart, lets it show between the strokes in
          // the lights and mid tones too, with less tooth. The ground greys
          // the chalk and lifts the shadows and an eye's iris, so it takes a
          // steeper curve and a little of the photo. On a small face the
          // broad stick's strokes cross eyes and mouth: a little of the photo
          // and shorter strokes keep their shape, and the steeper curve keeps
          // its sky from reading as the photo.
          << Look(FiPA, "Pastel", "Fine Pastel", "Small sticks that follow the detail.",
                  {{PTbs, 16}, {PTbp, 1}, {PTet, 0}, {PTth, 55}, {COcv, 100}, {PTma, 25}, {CVpa, 50}, {CVcs, 10},
                   {CObb, -8}, {COsb, 3}, {COcb, 25}, {Brgh, 10}, {CVpt, FourCC("CVpG")}})
          << Look(FiPA, "Pastel", "Broad Chalk", "The side of the stick, in long varied strokes.",
                  {{PTbs, 55}, {PTet, 20}, {PTth, 55}, {COcv, 100}, {PTma, 40}, {COsb, -22}, {COcb, 70}, {CVpa, 35},
                   {CVcs, 30}, {Brgh, 10}, {CVpt, FourCC("CVpG")}})
          << Look(FiPA, "Pastel", "Toned Paper", "Pastel on a textured, toned paper.",
                  {{CVct, pastelGround}, {CVpa, 65}, {CVcs, 80}, {PTth, 15}, {PTbs, 28}, {PTbp, 1}, {PTet, 10},
                   {PTma, 60}, {COcv, 100}, {COsb, -2}, {COcb, 70}, {CObb, -2}, {Brgh, 10}, {CVpt, FourCC("CVpG")}})

          // A face's lids, irises and mouth are small and of middling
          // contrast: a steeper tone curve and less photorealism keep them
          // dark on light skin; Loose Hatching's smaller pencil keeps an
          // eye from blurring, and its sparser hatching leaves cheeks light.
          // Full coverage shades even light skin and sky, and a high
          // photorealism lays the photo's grey over what is left: with less
          // of both and a lighter tone the lights stay paper white. Fine
          // Lines' finer pencil and steeper curve draw the lids and irises
          // crisp.
          << Look(FiPS, "Pencil Sketch", "Fine Lines", "A sharp pencil and dense, detailed lines.",
                  {{PTbs, 7}, {PTet, 40}, {PTco, 80}, {PTth, 100}, {PTsc, 45}, {COcb, 60}, {CObb, -20}})
          << Look(FiPS, "Pencil Sketch", "Loose Hatching", "Long, curved hatching at a low angle.",
                  {{PTbs, 16}, {PTet, 30}, {PIsd, 30}, {PTsc, 75}, {PTma, 80}, {PTco, 45}, {PTth, 100}, {COcb, 45},
                   {CObb, -15}})
          << Look(FiPS, "Pencil Sketch", "Rough Paper", "Heavy pencil on a rough paper.",
                  {{PTbs, 25}, {CVpa, 60}, {CVcs, 15}, {PTth, 90}, {PTco, 75}, {PTsc, 50}, {CObb, -20},
                   {CVpt, FourCC("CVpG")}})

          // Ink's mid tones are hatched with the double-line nib: the dotted
          // nib, squeezed to a stroke's width and stretched along it, turns a
          // soft sky to specks, and the single line is too thin to carry a
          // mid-dark at a fine width. Long strokes give a fine nib the ink a
          // mid-dark needs; a much finer nib thins away in a thumbnail, which
          // then comes out lighter than the picture. Photorealism a little
          // under full keeps a contour's ink to its darker side, so a lit
          // face's lids, lips and jaw come out as single lines instead of
          // filling the small lights between them (an eye's white, the
          // teeth). The fine pen's steeper tone curve lifts those lights
          // above its coverage while mid tones keep their hatching. The brush
          // pen's flat contrast softens light fur's texture below the edge
          // threshold, and its fewer, broader strokes on a darker tone close
          // the darks up into solid black; the aged paper is a yellowed sheet
          // whose edges have browned, ink included.
          << Look(FiIN, "Ink", "Fine Pen", "A fine nib and close detail.",
                  {{PTbs, 10}, {PTet, 85}, {PTco, 70}, {PTma, 100}, {COcb, 30}, {CObb, -10}, {PTbp, 1}})
          << Look(FiIN, "Ink", "Bold Brush Pen", "Long, broad strokes of a brush pen.",
                  {{PTbs, 45}, {PTma, 100}, {PTco, 48}, {PTet, 85}, {COcb, -40}, {CObb, -70}, {PIsd, 135}, {PTbp, 1}})
          << Look(FiIN, "Ink", "Aged Paper", "Ink on an old, yellowed paper.",
                  {{CVct, agedPaper}, {CVpa, 50}, {PTbs, 15}, {PTma, 100}, {PTco, 65}, {PTet, 85}, {COcb, -60},
                   {CObb, -30}, {PTbp, 1}, {CVpt, FourCC("CVp4")}, {BKva, 35}, {BKvc, sepia}, {BKvs, -40},
                   {BKvf, 100}})

          // Colour pencil lies on drawing paper whose tooth breaks the
          // strokes: a smooth sheet for the fine pencils, rough ones for the
          // loose and textured looks. The hatching leaves paper between its
          // lines where the photo is light, and the pencils press hard so
          // that the lines still fill the darks. The fine pencil is thin and
          // nearly straight; the loose scribble bends its strokes with the
          // forms, blends no photo in and is a shade darker to keep the
          // tone; its strokes stay narrow, as broad ones swallow the eyes
          // and leave the paper as white streaks across a face. The long
          // strokes lie further apart, so a light face thinned at the usual
          // coverage shows paper as light specks between them and loses its
          // features: the fine and textured pencils cover a little more and
          // the loose scribble covers fully, its bend moderate enough that
          // the strokes follow a cheek without wiggling across it.
          << Look(FiCP, "Color Pencil", "Fine Detail", "Sharp pencils and dense strokes.",
                  {{PTbs, 6}, {PTet, 0}, {PTco, 85}, {PTth, 100}, {PTsc, 10}, {CVpa, 70}, {CVcs, 30}, {COsb, -10},
                   {CVpt, FourCC("CVpC")}})
          << Look(FiCP, "Color Pencil", "Loose Scribble", "Loose, curved strokes of varied color.",
                  {{PTbs, 20}, {PTsc, 60}, {PTco, 100}, {PTet, 0}, {PTth, 90}, {CObb, -6}, {COcv, 45}, {CVpa, 70},
                   {CVcs, 40}, {COsb, -10}, {CVpt, FourCC("CVp5")}})
          << Look(FiCP, "Color Pencil", "Textured Paper", "Pencils on a warm, textured paper.",
                  {{PTbs, 16}, {PTco, 90}, {PTth, 100}, {PIsd, 60}, {CObb, -4}, {CVpa, 100}, {CVcs, 60}, {COsb, 0},
                   {CVct, warmWhite}, {CVpt, FourCC("CVpG")}})

          // A pixel keeps its own chroma at its level's lightness. The colour
          // dots lift the chroma of broad areas (a stormy sky most) but not
          // of a small saturated subject: lighter dots and a little
          // saturation keep a ladybird's shell red while the whole picture
          // stays near the photo's chroma, and the smaller brush blurs the
          // shell's rim less into the grass before the colours are cut.
          << Look(FiCO, "Comics", "Clean Color", "Many colors and light shading.",
                  {{STcl, 10}, {STtr, 15}, {PTbs, 10}, {PTth, 18}, {COsb, 2}, {CObb, -6}})
          // Bold Shading: its large shading comes from the shading scale, not
          // the brush, whose lines and colour softening would close a smile
          // into blobs and bleed a small subject into its background; more
          // photorealism keeps the lip and lid lines; a little saturation
          // holds its chroma near the photo's.
          << Look(FiCO, "Comics", "Bold Shading", "Few colors and heavy, large shading.",
                  {{STtr, 34}, {COss, 80}, {STcl, 7}, {PTth, 12}, {PTbs, 26}, {PTet, 50}, {COsb, 2}, {CObb, 3}})
          << Look(FiCO, "Comics", "Black and White", "Ink only, no color.",
                  {{COsm, CObm}, {STtr, 50}, {PTth, 100}})

          // Watercolour keeps the photo's colour (a wash only glazes it) and
          // lays washes loose enough that each keeps its pooled edge over the
          // ones beneath; the paper tooth shows through as granulation and the
          // lightest places stay paper. The paper amount thins every wash on
          // the paper's high points, so the more of it, the whiter they stay.
          // Thin dark lines are what a wash loses first: a strong contrast
          // keeps them dark, and the brightness then lifts the middle tones,
          // so that the paintings read lighter than the photo without greying
          // the darks. A lower coverage thins every wash and leaves more paper
          // in the lights, but lifts a light photo more than a dark one: the
          // brightness has to keep a dark sky from going darker than the photo
          // and a light meadow within its bound at once.
          // The three differ in brush, coverage and paper.
          // Fine Wash: small, thin washes with pooled rims on smooth paper, in
          // fuller colour than the other two. Over a smooth sky only the strong
          // contrast keeps it apart from the photo.
          << Look(FiWA, "Watercolor", "Fine Wash", "Small brushes that keep the detail.",
                  {{PTbs, 12}, {PTbp, 2}, {PTet, 15}, {PTco, 40}, {PTma, 0}, {COcv, 50}, {CVpa, 30}, {CVcs, 30},
                   {COsb, -24}, {COcb, 78}, {CObb, 14}, {CVpt, FourCC("CVpC")}})
          // Loose Wash: big, round wet blots with pooled rims on rough paper;
          // the colour variation keeps its darks from greying and a smooth sky
          // apart from the photo. Below this coverage its narrow strokes over
          // a mouth get too thin to hold the lips and teeth. A wet wash
          // granulates little: more paper also broke its darks into flecks.
          << Look(FiWA, "Watercolor", "Loose Wash", "Big, wet strokes of varied color.",
                  {{PTbs, 50}, {PTbp, 2}, {PTet, 15}, {PTco, 70}, {PTma, 10}, {COcv, 62}, {CVpa, 35}, {CVcs, 60},
                   {COsb, -28}, {COcb, 66}, {CObb, 15}, {CVpt, FourCC("CVp5")}})
          // Cold-Press Paper: thin washes whose pigment settles in a large,
          // coarse tooth; the full paper amount keeps its high points near
          // white through the washes. The dry bristle brush over so much paper
          // broke the darks into flecks, so a round one lays the washes. Granulation
          // lightens a light photo more than a dark one; the photorealism pulls
          // both toward the photo's tone and the colour variation keeps a
          // smooth sky apart from it.
          << Look(FiWA, "Watercolor", "Cold-Press Paper", "A coarse watercolor paper.",
                  {{PTbs, 18}, {PTet, 28}, {PTco, 40}, {PTma, 15}, {COcv, 60}, {CVpa, 100}, {CVcs, 80}, {COsb, -33},
                   {COcb, 72}, {CObb, 6}, {CVpt, FourCC("CVpG")}})

          // A dot as large as an eye or a lip loses the feature whatever its
          // colour; the larger dots keep more of the softened photo beneath
          // them, which gives back the eyes and the smile. Denser dots cover
          // that photo and lose the eyes again; dots a little smaller than
          // an eye keep the lids and the line of the teeth.
          << Look(FiPO, "Pointillism", "Fine Dots", "Small, dense dots.",
                  {{PTbs, 7}, {PTco, 80}, {PTet, 30}, {CVpa, 8}, {CVpt, FourCC("CVp3")}})
          << Look(FiPO, "Pointillism", "Large Dots", "Large, sparse dots of varied color.",
                  {{PTbs, 30}, {PTco, 55}, {PTet, 60}, {COcv, 35}, {CVpa, 12}, {CVpt, FourCC("CVp3")}})
          << Look(FiPO, "Pointillism", "Canvas Dots", "Dots on a coarse canvas.",
                  {{PTbs, 16}, {PTet, 45}, {CVpa, 22}, {CVcs, 30}, {CVpt, FourCC("CVp9")}})

          // The colour presets cut their shadows at grey 31-35 (L* 12-14): a
          // cut near L* 20 split a dark road's gradation into black and
          // dark-blue stripes. Darks above the cut take the darkest cluster,
          // the mean of a wide region; more clusters keep it dark enough
          // that a mid-toned landscape's small darks stay dark.
          //
          // The pen lines follow the edges of the working picture blurred by
          // a fifth of the brush: at the default brush a portrait's lids and
          // lips blur below its soft shading, whose edges then carry the
          // lines (a stroke down a cheek) while the eyes and mouth get none.
          // A smaller brush keeps the lids and the smile, fewer lines leave
          // the cheeks open; Bold Lines widens its pen to stay bold, and a
          // little more brightness makes up for the ink of both.
          << Look(FiST, "Stylize", "Fine Lines", "Many thin lines and many colors.",
                  {{PTbs, 15}, {STpw, 25}, {STnl, 60}, {STcl, 12}, {STtr, 28}, {CObb, 5}})
          << Look(FiST, "Stylize", "Bold Lines", "Few wide, expressive lines.",
                  {{PTbs, 15}, {STpw, 60}, {STnl, 35}, {STpa, 35}, {STss, 70}, {STcl, 10}, {STtr, 25}, {CObb, 8}})
          // Line art is a fill of the darks plus lines: the fill reaches
          // mid tones (about L* 51), and thin lines keep light areas light.
          // Its lines, too, come from the smaller brush and fewer edges.
          << Look(FiST, "Stylize", "Line Art", "Flexible lines without color.",
                  {{STsm, STla}, {PTbs, 15}, {STpa, 70}, {STtr, 94}, {STnl, 35}, {STpw, 5}});
  return presets;
}

ParameterMap FactoryPresetParameters(const FactoryPreset& preset) {
  ParameterMap params = DefaultParameters();
  for (auto it = preset.values.cbegin(); it != preset.values.cend(); ++it)
    params.insert(it.key(), it.value());
  params.insert(FiMO, preset.medium);
  params.insert(SEls, QVariantMap{{kEnglish, preset.name}});
  params.insert(SElc, QVariantMap{{kEnglish, preset.category}});
  params.insert(SEld, QVariantMap{{kEnglish, preset.description}});
  params.insert(SEna, preset.name);
  params.insert(SEca, preset.category);
  params.insert(SEde, preset.description);
  return params;
}

QString FactoryPresetRelativePath(const FactoryPreset& preset) {
  const Daubery filter;
  QString path = filter.GetName() + QLatin1Char('/');
  if (preset.inMediumFolder) path += filter.GetModeName(preset.medium) + QLatin1Char('/');
  return path + MakePresetFileName(preset.category, preset.name);
}

bool WriteFactoryPresets(const QString& dataFolder, QStringList* written) {
  const QString filterName = Daubery().GetName();
  bool allWritten = true;
  for (const FactoryPreset& preset : FactoryPresets()) {
    const QString relative = FactoryPresetRelativePath(preset);
    if (WritePresetFile(dataFolder + QLatin1Char('/') + relative, FactoryPresetParameters(preset),
                        filterName)) {
      if (written) written->append(relative);
    } else {
      allWritten = false;
    }
  }
  // Group presets carry their group, not the filter, as "filter": the boxes
  // check it so that a file of another group is never read as theirs.
  for (const FactoryGroupPreset& preset : FactoryGroupPresets()) {
    const QString relative = FactoryGroupPresetRelativePath(preset);
    if (WritePresetFile(dataFolder + QLatin1Char('/') + relative,
                        FactoryGroupPresetParameters(preset), preset.group)) {
      if (written) written->append(relative);
    } else {
      allWritten = false;
    }
  }
  return allWritten;
}
