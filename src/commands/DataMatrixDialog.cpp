/*
 * Backs the dialog that asks for the shape of a data matrix. `shape` starts as a copy of the
 * workspace's current shape. The select* methods keep each radio pair exclusive and enable the
 * fields that choice needs. ok() parses the typed counts and commits them to `shape` only when
 * every entry is within its limits; otherwise it returns false after a message.
 */
#include "commands/DataMatrixDialog.h"

#include <optional>

#include "core/Limits.h"
#include "core/NumberReader.h"

namespace volmar {

DataShape DataShape::of(const Workspace& ws) {
  return {ws.NumCases, ws.NumVars, ws.KBlocks, ws.KSamples, ws.BlockSize, ws.CaseFirst};
}

DataMatrixDialog::DataMatrixDialog(Context& ctx) : shape(DataShape::of(ctx.ws)), ctx_(ctx) {}

void DataMatrixDialog::selectKBlock() {
  // Blocks require the case-first order, so choosing them also selects it. Choosing blocks enables
  // the block size and disables the filename request.
  kblock = true;
  ksample = false;
  askforfnEnabled = false;
  bssizeEnabled = true;
  selectCaseFirst();
}

void DataMatrixDialog::selectKSample() {
  // Unlike selectKBlock, this leaves the block size field and the case/measure order as they were.
  ksample = true;
  kblock = false;
  askforfnEnabled = true;
}

void DataMatrixDialog::selectCaseFirst() {
  casefirst = true;
  measfirst = false;
  shape.CaseFirst = true;
}

void DataMatrixDialog::selectMeasFirst() {
  measfirst = true;
  casefirst = false;
  shape.CaseFirst = false;
}

void DataMatrixDialog::help() { ctx_.shell.message("Use the context-specific hints."); }

namespace {

// Converts one entry; on a bad entry shows why and returns nothing.
std::optional<int> entry(Shell& shell, const std::string& text, int lo, int hi, const char* what) {
  const auto v = parseIntegerEntry(text);
  const auto refuse = [&](const std::string& entered) {
    shell.message(std::string("The ") + what + " must be from " + std::to_string(lo) + " to " + std::to_string(hi) +
                  "; " + entered + " was entered." + LineBreak + "Please correct the entry.");
    return std::nullopt;
  };
  if (!v) {
    // Digits beyond 32 bits are a number all the same, just far too large.
    if (isIntegerEntry(text)) return refuse(quoteToken(text));
    shell.message(quoteToken(text) + " is not a valid integer value");
    return std::nullopt;
  }
  // A number that parsed but lies outside lo..hi gets the same message as one too long for 32
  // bits, with the value shown as parsed.
  if (*v < lo || *v > hi) return refuse(std::to_string(*v));
  return *v;
}

}  // namespace

bool DataMatrixDialog::ok() {
  Shell& sh = ctx_.shell;
  const auto cases = entry(sh, edit1, 1, MaxCases, "number of cases");
  if (!cases) return false;
  const auto vars = entry(sh, edit2, 1, MaxVars, "number of variables");
  if (!vars) return false;
  // Without blocks the block size is 1 and the field is not read.
  int block = 1;
  if (kblock) {
    const auto b = entry(sh, bssize, 1, MaxBlocks, "block size");
    if (!b) return false;
    block = *b;
  }
  // The counts are written only after every entry passed, so a refused entry leaves them as they
  // were.
  shape.NumCases = *cases;
  shape.NumVars = *vars;
  shape.KBlocks = kblock;
  shape.KSamples = ksample;
  shape.BlockSize = block;
  return true;
}

}  // namespace volmar
