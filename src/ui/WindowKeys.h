#pragma once

class QWidget;

namespace volmar {

// Help topics of the windows and dialogs that F1 opens at their own page
// of the user guide (the `helpContext` property; see HelpWindow).
inline constexpr int ImportHelpContext = 40;
inline constexpr int ProfilesHelpContext = 41;
inline constexpr int StabilityGlobalHelpContext = 42;
inline constexpr int StabilitySegmentsHelpContext = 43;
inline constexpr int StabilityChartHelpContext = 44;
inline constexpr int StopHelpContext = 45;
inline constexpr int VariablesHelpContext = 46;
inline constexpr int DescriptionHelpContext = 47;

// Escape closes `window`, a non-modal window of its own.
void closeOnEscape(QWidget* window);

}  // namespace volmar
