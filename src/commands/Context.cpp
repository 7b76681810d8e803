/*
 * Sets up what the menu commands share and the main window's starting state. The Context
 * constructor gives each file dialog its filters and default extension; these stay in the dialogs
 * from one use to the next. DataNames turns variable numbers and the ID column into names when the
 * data were imported, and falls back to numbers and "case" otherwise. mainWindowCreated disables
 * the menu items that need data, parameters, segments or a stability study, clears the parameter
 * flags, sets the chart captions, and builds the hidden parameter dialog for its side effect.
 */
#include "commands/Context.h"

#include "commands/ParamDialog.h"
#include "commands/Profiles.h"

namespace volmar {

Context::Context(Workspace& workspace, Shell& sh) : ws(workspace), shell(sh) {
  openDialog.filters = {"Data files (*.dat)|*.dat", "ASCII data files (*.asc)|*.asc", "Text data files (*.txt)|*.txt",
                        "Prototypes (*.wgt)|*.wgt", "All files(*.*)|*.*"};
  openDialog.defaultExt = "dat";
  saveDialog.filters = {"Prototypes file (*.wgt)|*.wgt", "Class labels file (*.lst)|*.lst",
                        "Info measure file (*.inf)|*.inf", "Error hits file (*.err)|*.err",
                        "Blocks(sample)xPrototypes|*.bsp"};
  importDialog.filters = {"Survey data (*.csv;*.sav;*.zsav;*.por;*.dta)|*.csv;*.sav;*.zsav;*.por;*.dta",
                          "CSV files (*.csv)|*.csv", "All files(*.*)|*.*"};
  importDialog.defaultExt = "csv";
  importDialog.fileName = "*.csv";
  segmentsDialog.filters = {"Segments with IDs (*.csv)|*.csv", "SPSS file (*.sav)|*.sav", "All files(*.*)|*.*"};
  segmentsDialog.defaultExt = "csv";
  descriptionDialog.filters = {"Segment description (*.csv)|*.csv", "All files(*.*)|*.*"};
  descriptionDialog.defaultExt = "csv";
  // Stability by bootstrap.
  stabilityDialog.filters = {"Stability values (*.txt)|*.txt", "All files(*.*)|*.*"};
  stabilityDialog.defaultExt = "txt";
}

std::string DataNames::variable(int v) const {
  // A name is used only for imported data and v within the stored list; otherwise the number
  // itself is returned. Variable 3 of File > Open data is "3", and so is variable 3 of an import
  // that named only 2.
  if (imported && v >= 1 && static_cast<std::size_t>(v) <= variables.size())
    return variables[static_cast<std::size_t>(v - 1)];
  return std::to_string(v);
}

// "case" is used both for data that were not imported and for an import without a chosen ID
// variable.
std::string DataNames::idHeading() const { return imported && !idName.empty() ? idName : "case"; }

void mainWindowCreated(Context& ctx) {
  Shell& sh = ctx.shell;
  // Items that need data or parameters first start disabled.
  for (MenuItem item :
       {MenuItem::Parameterize1, MenuItem::Run1, MenuItem::Compareoverreplications1, MenuItem::Adjacencygraph1,
        MenuItem::BlockssamplesxPrototypescontingencytable1, MenuItem::Adjgraphforselectedblockssamples1})
    sh.enableMenu(item, false);
  // Items disabled in the menu's own design.
  for (MenuItem item :
       {MenuItem::Initialize1, MenuItem::Subtractiveclustering1, MenuItem::Recall, MenuItem::Similarityofprototypes1,
        MenuItem::Trimadjacencygraph1, MenuItem::Restoreadjacencygraph1, MenuItem::Crosstabulateblockspairwise1,
        MenuItem::absfrequencies1, MenuItem::BlockssamplesxPrototypestable1,
        MenuItem::Frequencyofprototypesforpairofblocks1, MenuItem::Refineprototypes1})
    sh.enableMenu(item, false);
  // Segment profiles and their description: once segments exist.
  enableSegmentItems(sh, false);
  // Stability by bootstrap.
  for (MenuItem item : {MenuItem::Stability1, MenuItem::Globalbootstrap1, MenuItem::Segmentsbootstrap1,
                        MenuItem::Stabilityvalues1, MenuItem::Acrosssolutions1})
    sh.enableMenu(item, false);
  // Both flags start cleared, so no parameters count as entered and subtractive clustering is off
  // until chosen.
  ctx.ws.ParamsEntered = false;
  ctx.ws.UseSubtClus = false;
  sh.setChartTitle("Sum of distances (bars), wSSI (line)");
  sh.setChartFoot("# of classes (prototypes)");
  sh.setStatus("Status...");
  // The parameter dialog is created once, hidden, at start-up; filling it
  // selects the Euclidean distance.
  ParamDialog hidden(ctx);
}

}  // namespace volmar
