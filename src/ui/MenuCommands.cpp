/*
 * Maps each menu item to the command function that runs when it is chosen, with the functions
 * coming from the command headers included above. The switch covers only items that carry a
 * command, so submenu heads such as File1, Analysis1 and Stability1 fall to the default case.
 * Import1, Quit1, About1 and the help items fall there too. Several handlers bear names unlike
 * their items: Segmentprofiles1 runs showProfilesClick, and Segmentdescription1 runs
 * saveDescriptionClick.
 */
#include "ui/MenuCommands.h"

#include "commands/BlockTables.h"
#include "commands/BubbleMap.h"
#include "commands/OpenAndParameterize.h"
#include "commands/PrototypesTable.h"
#include "commands/Profiles.h"
#include "commands/Compare.h"
#include "commands/Describe.h"
#include "commands/Import.h"
#include "commands/SegmentsFiles.h"
#include "commands/Similarity.h"
#include "commands/TrimGraph.h"
#include "commands/Printing.h"
#include "commands/ReadPrototypes.h"
#include "commands/Recall.h"
#include "commands/Refine.h"
#include "commands/SaveFiles.h"
#include "commands/AcrossSolutions.h"
#include "commands/Stability.h"
#include "commands/SubtClus.h"
#include "commands/Train.h"
#include "commands/VariablesView.h"

namespace volmar {

// The result depends on nothing but the item, so the same item always yields the same command. A
// menu item added to the enumeration gets no command until a case is added here.
Command commandOf(MenuItem item) {
  using M = MenuItem;
  switch (item) {
    case M::Open1:
      return open1Click;
    case M::Prototypes2:
      return prototypes2Click;
    case M::Classlabels1:
      return classlabels1Click;
    case M::Infooverreplications1:
      return infooverreplications1Click;
    case M::SegmentswithIDs1:
      return saveSegmentsClick;
    case M::BlocksSamplesxPrototypestable2:
      return blocksSamplesxPrototypestable2Click;
    case M::Parameterize1:
      return parameterize1Click;
    case M::Readprototypesfromfile1:
      return readprototypesfromfile1Click;
    case M::Subtractiveclustering1:
      return subtractiveclustering1Click;
    case M::Run1:
      return run1Click;
    case M::Recall:
      return recallClick;
    case M::Refineprototypes1:
      return refineClick;
    case M::Adjacencygraph1:
      return adjacencygraph1Click;
    case M::BlockssamplesxPrototypescontingencytable1:
      return blockssamplesxPrototypescontingencytable1Click;
    case M::BlockssamplesxPrototypestable1:
      return blockssamplesxPrototypestable1Click;
    case M::absfrequencies1:
      return absfrequencies1Click;
    case M::standardizeddeviations1:
      return standardizeddeviations1Click;
    case M::Frequencyofprototypesforpairofblocks1:
      return frequencyofprototypesforpairofblocks1Click;
    case M::Adjgraphforselectedblockssamples1:
      return adjgraphforselectedblockssamples1Click;
    case M::Prototypes1:
      return prototypes1Click;
    case M::Variables1:
      return variables1Click;
    case M::Segmentprofiles1:
      return showProfilesClick;
    case M::Segmentdescription1:
      return saveDescriptionClick;
    case M::Compareoverreplications1:
      return compareoverreplications1Click;
    case M::statNeighborhood1:
      return statNeighborhood1Click;
    case M::squEuclDist1:
      return squEuclDist1Click;
    case M::statNbhdsquEucD1:
      return statNbhdsquEucD1Click;
    case M::Trimadjacencygraph1:
      return trimadjacencygraph1Click;
    case M::Restoreadjacencygraph1:
      return restoreadjacencygraph1Click;
    case M::PrinterSetup1:
      return printerSetup1Click;
    case M::Print1:
      return print1Click;
    case M::PrintChart1:
      return printChart1Click;
    case M::PrintAdjacencygraph1:
      return printAdjacencygraph1Click;
    // Stability by bootstrap.
    case M::Globalbootstrap1:
      return globalStabilityClick;
    case M::Segmentsbootstrap1:
      return segmentStabilityClick;
    case M::Acrosssolutions1:
      return acrossSolutionsClick;
    case M::Stabilityvalues1:
      return saveStabilityValuesClick;
    case M::Describesegments1:
      return describeSegmentsClick;
    // Any item without a case returns nullptr rather than a command, so a caller must test the
    // result before invoking it. Because of this default branch, a missing case never fails to
    // compile.
    default:
      return nullptr;
  }
}

}  // namespace volmar
