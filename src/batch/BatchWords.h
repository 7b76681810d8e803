#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/Script.h"
#include "batch/Session.h"

namespace volmar::batch {

// The handlers of the batch words (see the table in CommandTable.cpp), one
// file an area: a handler runs its menu command with the answers of its
// script line and says whether the line ran to its end; a check refuses a
// line before anything runs, with the reason.

// A menu command that asks nothing the script could answer.
template <void (*Command)(Context&)>
bool menu(Session& s, const ScriptLine&) {
  return s.run(Command);
}

// A File > Save command: the file is named by the script; an existing file
// is replaced only when the script says so, otherwise the command refuses.
template <void (*Command)(Context&)>
bool save(Session& s, const ScriptLine& l) {
  auto& a = s.shell().answers();
  a.saveFiles.push_back(l.arguments[0]);
  if (l.answer("replace") == "yes") {
    a.questions = Answer::Yes;
    a.questionsReason = "replace=yes";
  }
  if (!s.run(Command)) return false;
  if (s.shell().questionDeclined())
    return s.fail(l, l.arguments[0] + " exists and was not replaced; add replace=yes to overwrite it");
  return true;
}

// A File > Print command, printed to a PDF file instead of a printer. As
// for saves, an existing file is replaced only when the script says so.
template <void (*Command)(Context&)>
bool printTo(Session& s, const ScriptLine& l) {
  auto& a = s.shell().answers();
  a.printFiles.push_back(l.arguments[0]);
  a.printReplace = l.answer("replace") == "yes";
  const bool ran = s.run(Command);
  // Also when the file appeared only while the job was printed.
  if (s.shell().questionDeclined())
    return s.fail(l, l.arguments[0] + " exists and was not replaced; add replace=yes to overwrite it");
  if (!ran) return false;
  if (const auto& why = s.shell().printFailure()) return s.fail(l, *why);
  return true;
}

inline const std::vector<AnswerKey> ReplaceKey = {{"replace", ValueKind::Choice, {"yes", "no"}}};

// A number in the views' lines: the general format.
std::string number(double v);

// Data (DataWords.cpp): open, import, parameterize, subtractive, readprototypes.
bool openData(Session& s, const ScriptLine& l);
std::optional<std::string> checkOpen(const ScriptLine& l);
bool importData(Session& s, const ScriptLine& l);
std::optional<std::string> checkImport(const ScriptLine& l);
bool parameterize(Session& s, const ScriptLine& l);
bool subtractive(Session& s, const ScriptLine& l);
bool readPrototypes(Session& s, const ScriptLine& l);
bool savePrototypes(Session& s, const ScriptLine& l);

// Analyses (AnalysisWords.cpp): refine, compare, trim, crosstab, bubbles.
bool refine(Session& s, const ScriptLine& l);
bool compare(Session& s, const ScriptLine& l);
std::optional<std::string> checkCompare(const ScriptLine& l);
bool trim(Session& s, const ScriptLine& l);
bool crosstab(Session& s, const ScriptLine& l);
std::optional<std::string> checkCrosstab(const ScriptLine& l);
bool bubbles(Session& s, const ScriptLine& l);
std::optional<std::string> checkBubbles(const ScriptLine& l);

// Views (ViewWords.cpp): show chart, show prototypes, show graph.
bool showChart(Session& s, const ScriptLine& l);
bool showPrototypes(Session& s, const ScriptLine& l);
bool showVariables(Session& s, const ScriptLine& l);
bool showGraph(Session& s, const ScriptLine& l);

// Segment profiles (ProfileWords.cpp): show profiles, profiles FILE.
inline const std::vector<AnswerKey> ProfileKeys = {{"order", ValueKind::Choice, {"file", "similarity"}},
                                                   {"absolute", ValueKind::Real},
                                                   {"relative", ValueKind::Real},
                                                   {"centre", ValueKind::Choice, {"prototype", "mean"}}};
inline const std::vector<AnswerKey> ProfileFileKeys = {{"order", ValueKind::Choice, {"file", "similarity"}},
                                                       {"absolute", ValueKind::Real},
                                                       {"relative", ValueKind::Real},
                                                       {"centre", ValueKind::Choice, {"prototype", "mean"}},
                                                       {"replace", ValueKind::Choice, {"yes", "no"}}};
// The segments described (AnalysisWords.cpp): describe.
bool describe(Session& s, const ScriptLine& l);
std::optional<std::string> checkDescribe(const ScriptLine& l);

bool showProfiles(Session& s, const ScriptLine& l);
bool profiles(Session& s, const ScriptLine& l);
std::optional<std::string> checkProfileSettings(const ScriptLine& l);
std::optional<std::string> checkProfiles(const ScriptLine& l);

}  // namespace volmar::batch
