#pragma once

namespace volmar {

// Every command of the main menu, named after its menu component.
// Beside each: its menu path, captions without the '&' marks, as in
// src/ui/MenuTable.cpp, which also holds the menu order (not this order).
enum class MenuItem {
  File1,                                      // File
  Open1,                                      // File > Open
  Import1,                                    // File > Import...
  SaveAs1,                                    // File > Save
  Prototypes2,                                // File > Save > Prototypes
  Classlabels1,                               // File > Save > Class labels
  Infooverreplications1,                      // File > Save > Info over replications
  BlocksSamplesxPrototypestable2,             // File > Save > Blocks (Samples) x Prototypes table
  SegmentswithIDs1,                           // File > Save > Segments with IDs...
  Segmentdescription1,                        // File > Save > Segment description...
  PrinterSetup1,                              // File > Printer Setup
  Print1,                                     // File > Print Listbox
  PrintChart1,                                // File > Print Chart
  PrintAdjacencygraph1,                       // File > Print Adjacency graph
  Quit1,                                      // File > Quit
  Analysis1,                                  // Analysis
  Parameterize1,                              // Analysis > Parameterize
  Initialize1,                                // Analysis > Initialize
  Readprototypesfromfile1,                    // Analysis > Initialize > Read prototypes from file
  Subtractiveclustering1,                     // Analysis > Initialize > Subtractive clustering
  Run1,                                       // Analysis > Train
  Recall,                                     // Analysis > Recall
  Refineprototypes1,                          // Analysis > Refine prototypes (batch k-means)
  Compareoverreplications1,                   // Analysis > Compare over replications
  Similarityofprototypes1,                    // Analysis > Similarity of prototypes
  statNeighborhood1,                          // Analysis > Similarity of prototypes > stat. Neighborhood
  squEuclDist1,                               // Analysis > Similarity of prototypes > - squ.Eucl. Dist.
  statNbhdsquEucD1,                           // Analysis > Similarity of prototypes > statNbhd / squEucD
  Trimadjacencygraph1,                        // Analysis > Trim adjacency graph
  Restoreadjacencygraph1,                     // Analysis > Restore adjacency graph
  BlockssamplesxPrototypescontingencytable1,  // Analysis > Blocks(samples)xPrototypes contingency table
  Crosstabulateblockspairwise1,               // Analysis > Crosstabulate blocks pairwise
  absfrequencies1,                            // Analysis > Crosstabulate blocks pairwise > abs. frequencies
  standardizeddeviations1,                    // Analysis > Crosstabulate blocks pairwise > standardized deviations
  Tabulate1,                                  // Show
  Prototypes1,                                // Show > Prototypes Table
  Adjacencygraph1,                            // Show > Adjacency Graph
  BlockssamplesxPrototypestable1,             // Show > Blocks (samples) x Prototypes table
  Adjgraphforselectedblockssamples1,          // Show > Frequency of prototypes for selected blocks (samples)
  Frequencyofprototypesforpairofblocks1,      // Show > Frequency of prototypes for current pair of blocks
  Segmentprofiles1,                           // Show > Segment profiles
  About1,                                     // About
  Help2,                                      // Help
  Help1,                                      // Help > HelpInfo
  HelpFile1,                                  // Help > HelpFile (hidden item, key F1)
  UserGuide1,                                 // Help > User guide
  // Stability by bootstrap.
  Stability1,          // Analysis > Stability
  Globalbootstrap1,    // Analysis > Stability > Global (bootstrap)...
  Segmentsbootstrap1,  // Analysis > Stability > Segments (bootstrap)...
  Stabilityvalues1,    // File > Save > Stability values...
  // What came in.
  Variables1,  // Show > Variables
  // Segments described by other variables.
  Describesegments1,  // Analysis > Describe segments...
  // Stability across solutions.
  Acrosssolutions1,  // Analysis > Stability > Across solutions...
  Count_             // not a menu item: the number of items
};

inline constexpr int MenuItemCount = static_cast<int>(MenuItem::Count_);

}  // namespace volmar
