// The 26 stored screens: each decodes to the grid and colours of its text
// source, a sample of rows and colours matches the screens as designed, and
// together they are stored in under a fifth of their decoded size.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "platform/console/cp437.h"
#include "platform/console/scripted_console.h"
#include "screen/screen_image.h"
#include "screenenc/screen_source.h"

namespace vq {
namespace {

const std::map<ScreenId, const char*>& SourceNames() {
  static const std::map<ScreenId, const char*> names = {
      {ScreenId::kPanelAllergyKeys, "PanelAllergyKeys"},
      {ScreenId::kPanelDrugArea, "PanelDrugArea"},
      {ScreenId::kPanelDrugKeys, "PanelDrugKeys"},
      {ScreenId::kPanelDrugList, "PanelDrugList"},
      {ScreenId::kPanelPatientList, "PanelPatientList"},
      {ScreenId::kScreenAllergySelection, "ScreenAllergySelection"},
      {ScreenId::kScreenBibliography1, "ScreenBibliography1"},
      {ScreenId::kScreenBibliography2, "ScreenBibliography2"},
      {ScreenId::kScreenDefaults, "ScreenDefaults"},
      {ScreenId::kScreenDietary, "ScreenDietary"},
      {ScreenId::kScreenDrugDrugInteraction, "ScreenDrugDrugInteraction"},
      {ScreenId::kScreenDrugSearchReport, "ScreenDrugSearchReport"},
      {ScreenId::kScreenDrugSelection, "ScreenDrugSelection"},
      {ScreenId::kScreenDrugTest, "ScreenDrugTest"},
      {ScreenId::kScreenEditPatient, "ScreenEditPatient"},
      {ScreenId::kScreenEnterPatient, "ScreenEnterPatient"},
      {ScreenId::kScreenLabValues, "ScreenLabValues"},
      {ScreenId::kScreenMainMenu, "ScreenMainMenu"},
      {ScreenId::kScreenNotice, "ScreenNotice"},
      {ScreenId::kScreenPatientMenu, "ScreenPatientMenu"},
      {ScreenId::kScreenPreviewMenu, "ScreenPreviewMenu"},
      {ScreenId::kScreenRatings, "ScreenRatings"},
      {ScreenId::kScreenRecallPatient, "ScreenRecallPatient"},
      {ScreenId::kScreenReportMenu, "ScreenReportMenu"},
      {ScreenId::kScreenTestAgain, "ScreenTestAgain"},
      {ScreenId::kScreenTitle, "ScreenTitle"},
  };
  return names;
}

screenenc::ScreenSource LoadSource(const std::string& name) {
  const std::string path = std::string(VQ_SCREEN_SOURCE_DIR) + "/" + name + ".screen";
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return screenenc::ParseScreenSource(text.str(), path);
}

TEST(ScreenCatalogueTest, EveryImageDecodesToItsSource) {
  ASSERT_EQ(SourceNames().size(), static_cast<std::size_t>(kScreenCount));
  std::size_t encoded = 0, decoded = 0;
  for (const auto& [id, name] : SourceNames()) {
    SCOPED_TRACE(name);
    const screenenc::ScreenSource source = LoadSource(name);
    const auto image = DecodeScreenImage(EncodedScreen(id));
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, source.width);
    EXPECT_EQ(image->height, source.height);
    EXPECT_EQ(image->row, source.row);
    EXPECT_EQ(image->column, source.column);
    ASSERT_EQ(image->cells.size(), source.chars.size());
    for (std::size_t k = 0; k < image->cells.size(); ++k) {
      ASSERT_EQ(image->cells[k], (Cell{source.chars[k], source.attrs[k]})) << "cell " << k;
    }
    encoded += EncodedScreen(id).size();
    decoded += image->cells.size() * 2;
  }
  EXPECT_LT(encoded * 5, decoded) << encoded << " bytes for " << decoded << " bytes of cells";
}

TEST(ScreenCatalogueTest, FullHeightScreensEndWithARunOf81) {
  for (const ScreenId id : {ScreenId::kScreenNotice, ScreenId::kScreenPreviewMenu,
                            ScreenId::kScreenDrugDrugInteraction, ScreenId::kScreenDietary}) {
    const auto bytes = EncodedScreen(id);
    ASSERT_GE(bytes.size(), 3u);
    const std::uint8_t a = bytes[bytes.size() - 2], b = bytes[bytes.size() - 1];
    // A high-bit run (80h, 81) or an escape run ending (81, 00h): 81 black-on-black blanks.
    EXPECT_TRUE((a == 0x80 && b == 81) || (a == 81 && b == 0x00)) << SourceNames().at(id);
  }
}

struct RowSample {
  ScreenId id;
  int row;
  const char* text;
};

TEST(ScreenCatalogueTest, RowsAsDesigned) {
  const RowSample samples[] = {
      {ScreenId::kScreenMainMenu, 2, "│                           The `VANTERQUILL'+PLUS                             │"},
      {ScreenId::kScreenMainMenu, 6, "│                                                                              │"},
      {ScreenId::kScreenMainMenu, 22, "│                    <?> SELECT                                                │"},
      {ScreenId::kScreenTitle, 12, "▓▓ ║ ░░  ◄DRUG-DRUG►∙∙∙∙∙◄DRUG-FOOD►∙∙∙∙∙◄DRUG-ALCOHOL►∙∙∙∙∙◄DRUG-LAB►   ░░ ║ ▓▓"},
      {ScreenId::kScreenRatings, 16, "║   ┌──────────────────────────────» HIGH «────────────────────────────────┐   ║"},
      {ScreenId::kScreenDefaults, 11, "│        ├────┼─────────────────────────────────┬─────────────────────┘        │"},
      {ScreenId::kScreenDrugTest, 8, "║ F3: DELETE Drug(s) ║ ║                                                       ║"},
      {ScreenId::kScreenLabValues, 8, "╟─────────────────────────┬─────────────────────────┼──────────────────────────╢"},
      {ScreenId::kScreenLabValues, 20, "║                         │                         │                          ║"},
      {ScreenId::kScreenPreviewMenu, 22, "│ <Q>                                                                          │"},
      {ScreenId::kScreenDrugDrugInteraction, 1, "══════════════════════════  DRUG-DRUG Interaction  ═════════════════════════════"},
      {ScreenId::kScreenTestAgain, 18, "│                       <4> Exit Program                                       │"},
      {ScreenId::kScreenPatientMenu, 9, "│                                                                              │"},
  };
  for (const RowSample& s : samples) {
    ScriptedConsole console;
    ShowScreen(console, s.id, 0, 0, false);
    EXPECT_EQ(console.Row(s.row), s.text) << SourceNames().at(s.id) << " row " << s.row;
  }
}

struct ColourSample {
  ScreenId id;
  int row, col;
  std::uint8_t attr;
};

TEST(ScreenCatalogueTest, ColoursAsDesigned) {
  const ColourSample samples[] = {
      {ScreenId::kScreenTitle, 1, 1, 0x09},   {ScreenId::kScreenTitle, 2, 4, 0x09},
      {ScreenId::kScreenTitle, 10, 6, 0x0C},  {ScreenId::kScreenTitle, 3, 7, 0x04},
      {ScreenId::kScreenTitle, 4, 13, 0x4E},  {ScreenId::kScreenTitle, 12, 10, 0xCF},
      {ScreenId::kScreenTitle, 12, 21, 0x0F}, {ScreenId::kScreenTitle, 20, 28, 0x0C},
      {ScreenId::kScreenNotice, 2, 30, 0x1F}, {ScreenId::kScreenNotice, 2, 29, 0x7F},
      {ScreenId::kScreenNotice, 1, 1, 0x7C},  {ScreenId::kScreenNotice, 23, 49, 0x79},
      {ScreenId::kScreenMainMenu, 4, 31, 0x1C}, {ScreenId::kScreenMainMenu, 4, 33, 0x1F},
      {ScreenId::kScreenMainMenu, 22, 23, 0x9F}, {ScreenId::kScreenMainMenu, 19, 26, 0x1C},
      {ScreenId::kScreenRatings, 3, 56, 0x1B},  {ScreenId::kScreenRatings, 3, 55, 0x1F},
      {ScreenId::kScreenRatings, 5, 5, 0x17},   {ScreenId::kScreenRatings, 5, 36, 0x1F},
      {ScreenId::kScreenRecallPatient, 6, 2, 0x7F}, {ScreenId::kScreenRecallPatient, 6, 8, 0x74},
      {ScreenId::kScreenDrugSelection, 1, 23, 0x0F}, {ScreenId::kScreenDrugSelection, 1, 1, 0x1C},
      {ScreenId::kScreenDrugSelection, 1, 24, 0x1F}, {ScreenId::kScreenDrugSelection, 23, 2, 0x1B},
      {ScreenId::kScreenEditPatient, 3, 1, 0x1E}, {ScreenId::kScreenEditPatient, 23, 3, 0x13},
      {ScreenId::kScreenBibliography1, 4, 3, 0x4B}, {ScreenId::kScreenBibliography1, 1, 1, 0x4F},
      {ScreenId::kScreenBibliography2, 4, 4, 0x4B}, {ScreenId::kScreenBibliography2, 3, 40, 0x4F},
      {ScreenId::kScreenLabValues, 7, 64, 0x0A}, {ScreenId::kScreenDietary, 4, 1, 0x0E},
      {ScreenId::kScreenDietary, 1, 23, 0x0F},   {ScreenId::kScreenPreviewMenu, 24, 1, 0x0F},
  };
  for (const ColourSample& s : samples) {
    ScriptedConsole console;
    ShowScreen(console, s.id, 0, 0, false);
    EXPECT_EQ(console.At(s.row, s.col).attr, s.attr)
        << SourceNames().at(s.id) << " (" << s.row << ", " << s.col << ")";
  }
}

}  // namespace
}  // namespace vq
