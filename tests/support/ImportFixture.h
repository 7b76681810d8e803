#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "commands/Import.h"
#include "support/ScriptedShell.h"
#include "support/TempDir.h"

namespace volmar::test {

// The workspace, scripted shell and folder of the import tests, and File >
// Import run with the options a chooser gives.
class ImportFixture : public ::testing::Test {
 protected:
  std::unique_ptr<Workspace> ws = Workspace::create();
  ScriptedShell shell;
  Context ctx{*ws, shell};
  TempDir dir;
  std::optional<SurveyFile> scanned;  // what the dialog was shown

  // Imports the file at `path`: the options start empty, or with
  // `defaultChoice` as the dialog's default choice of variables, and
  // `choose` changes them; true when the command ran to its end.
  bool importPath(const std::string& path, std::function<void(ImportOptions&)> choose, CsvFormat format = {},
                  bool defaultChoice = false) {
    shell.openFiles.push_back(path);
    bool completed = false;
    runCommand(ctx, [&](Context& c) {
      importClick(c, format, [&](const SurveyFile& f) {
        scanned = f;
        ImportOptions o;
        if (defaultChoice) o.variables = defaultImportVariables(f, "");
        if (choose) choose(o);
        return std::optional(o);
      });
      completed = true;
    });
    return completed;
  }
};

}  // namespace volmar::test
