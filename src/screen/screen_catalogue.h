// The 26 stored screen images of the program, by name. Their encoded bytes
// are generated at build time from the sources in screen/images.
#pragma once

#include <cstdint>
#include <span>

namespace vq {

enum class ScreenId {
  kPanelAllergyKeys,
  kPanelDrugArea,
  kPanelDrugKeys,
  kPanelDrugList,
  kPanelPatientList,
  kScreenAllergySelection,
  kScreenBibliography1,
  kScreenBibliography2,
  kScreenDefaults,
  kScreenDietary,
  kScreenDrugDrugInteraction,
  kScreenDrugSearchReport,
  kScreenDrugSelection,
  kScreenDrugTest,
  kScreenEditPatient,
  kScreenEnterPatient,
  kScreenLabValues,
  kScreenMainMenu,
  kScreenNotice,
  kScreenPatientMenu,
  kScreenPreviewMenu,
  kScreenRatings,
  kScreenRecallPatient,
  kScreenReportMenu,
  kScreenTestAgain,
  kScreenTitle,
};

inline constexpr int kScreenCount = 26;

// The stored image in its encoded form.
std::span<const std::uint8_t> EncodedScreen(ScreenId id);

}  // namespace vq
