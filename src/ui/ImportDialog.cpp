/*
 * Builds the import dialog from a SurveyFile that has already been read: a table with a Use and a
 * Describe check box for each variable, boxes for the ID, missing codes and weight, CSV encoding
 * and thousands mark, and a group for the three-way layout. Row r of the table is always
 * file_.variables[r], and every method relies on that. Signal handlers keep the ticks consistent:
 * choosing a variable as ID, subsample variable or weight unticks its data row, and typing missing
 * codes can make text variables choosable. A change of encoding or thousands mark accepts the
 * dialog with reread_ set, so the caller reads the file again and can hand the earlier choice to
 * carry. options() reads all controls into one ImportOptions.
 */
#include "ui/ImportDialog.h"

#include <algorithm>

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/NumberFormat.h"
#include "ui/WindowKeys.h"

namespace volmar {

namespace {

// Columns 2, 3 and 4 (label, type, missing) are used by their numbers.
constexpr int UseColumn = 0;
constexpr int NameColumn = 1;
// Variables kept to describe the segments: any type, never data.
constexpr int DescribeColumn = 5;
// Index 0 of IdBox; every "currentIndex() > 0" test on IdBox means a real variable is chosen.
const char* const NoId = "(row number)";
const char* const NoWeight = "(none)";

// QString::fromStdString reads the bytes as UTF-8.
QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// file_ is a reference: the SurveyFile must outlive the dialog, because carry, applyCodes, options
// and refresh read it after construction.
ImportDialog::ImportDialog(const SurveyFile& file, QWidget* parent) : QDialog(parent), file_(file) {
  setObjectName(QStringLiteral("ImportDialog"));
  setWindowTitle(QStringLiteral("Import survey data"));
  // The application-wide F1 handler in Main.cpp looks up this property on the focused widget's
  // parents.
  setProperty("helpContext", ImportHelpContext);
  auto* layout = new QVBoxLayout(this);

  FileLabel = new QLabel(this);
  // For example: "survey.csv: CSV, 12 variables, 500 rows, separator ";", decimal comma".
  QString about = QFileInfo(text(file.path)).fileName() + QStringLiteral(": ") + text(file.format) +
                  QStringLiteral(", %1 variables, %2 rows").arg(file.variables.size()).arg(file.rows);
  // A tab is named in words because it would not show between quotes.
  if (file.format == "CSV")
    about += QStringLiteral(", separator %1, decimal %2")
                 .arg(file.separator == '\t' ? QStringLiteral("tab")
                                             : QStringLiteral("\"") + QChar(file.separator) + QStringLiteral("\""),
                      file.decimalComma ? QStringLiteral("comma") : QStringLiteral("point"));
  FileLabel->setText(about);
  layout->addWidget(FileLabel);

  // Six columns, one row per variable, in file order.
  Variables = new QTableWidget(static_cast<int>(file.variables.size()), 6, this);
  Variables->setObjectName(QStringLiteral("Variables"));
  Variables->setHorizontalHeaderLabels({"Use", "Name", "Label", "Type", "Missing", "Describe"});
  Variables->verticalHeader()->setVisible(false);
  // Text cannot be edited, but the check boxes still toggle wherever the item is user-checkable.
  Variables->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Variables->setSelectionMode(QAbstractItemView::NoSelection);
  for (int r = 0; r < Variables->rowCount(); ++r) {
    const SurveyVariable& v = file.variables[static_cast<std::size_t>(r)];
    auto* use = new QTableWidgetItem;
    // Text variables cannot be data (unless their texts are missing codes);
    // the tool tip says why.
    use->setFlags(v.numeric ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled : Qt::ItemFlags{});
    use->setCheckState(Qt::Unchecked);
    // misreadMark flags text that would be a number under the other decimal mark; with
    // decimalComma set, the tip reads "a point where the decimal mark is the comma".
    if (!v.numeric && v.misreadMark)
      use->setToolTip(QStringLiteral("Line %1 holds \"%2\": a %3 where the decimal mark is the %4")
                          .arg(v.firstTextLine)
                          .arg(text(v.firstText))
                          .arg(file.decimalComma ? QStringLiteral("point") : QStringLiteral("comma"))
                          .arg(file.decimalComma ? QStringLiteral("comma") : QStringLiteral("point")));
    else if (!v.numeric && v.firstTextLine > 0)
      use->setToolTip(QStringLiteral("Line %1 holds \"%2\": not a number (a missing code makes it one)")
                          .arg(v.firstTextLine)
                          .arg(text(v.firstText)));
    else if (!v.numeric)
      use->setToolTip(QStringLiteral("A %1 variable cannot be data").arg(text(v.type)));
    Variables->setItem(r, UseColumn, use);
    Variables->setItem(r, NameColumn, new QTableWidgetItem(text(v.name)));
    Variables->setItem(r, 2, new QTableWidgetItem(text(v.label)));
    Variables->setItem(r, 3, new QTableWidgetItem(text(v.type)));
    Variables->setItem(r, 4, new QTableWidgetItem(QString::number(v.missing)));
    auto* describe = new QTableWidgetItem;
    // The reader passes numbers only: SPSS and Stata text cannot describe.
    const bool describable = v.numeric || file.format == "CSV";
    describe->setFlags(describable ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled : Qt::ItemFlags{});
    describe->setCheckState(Qt::Unchecked);
    describe->setToolTip(describable ? QStringLiteral("Keep it to describe the segments (Analysis > Describe segments)")
                                     : QStringLiteral("Text of SPSS and Stata files cannot describe segments"));
    Variables->setItem(r, DescribeColumn, describe);
  }
  Variables->resizeColumnsToContents();
  Variables->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(Variables, 1);
  ChosenLabel = new QLabel(this);
  layout->addWidget(ChosenLabel);

  auto* form = new QFormLayout;
  IdBox = new QComboBox(this);
  IdBox->setObjectName(QStringLiteral("IdBox"));
  // Variable i sits at index i + 1 here.
  IdBox->addItem(QString::fromLatin1(NoId));
  for (const SurveyVariable& v : file.variables) IdBox->addItem(text(v.name));
  form->addRow(QStringLiteral("&ID variable:"), IdBox);
  MissingEdit = new QLineEdit(this);
  MissingEdit->setObjectName(QStringLiteral("MissingEdit"));
  MissingEdit->setPlaceholderText(QStringLiteral("e.g. 99,-9 (blank cells and NA are always missing)"));
  form->addRow(QStringLiteral("&Missing codes:"), MissingEdit);
  auto* weightRow = new QHBoxLayout;
  WeightBox = new QComboBox(this);
  WeightBox->setObjectName(QStringLiteral("WeightBox"));
  WeightBox->addItem(QString::fromLatin1(NoWeight));
  for (const SurveyVariable& v : file.variables)
    if (v.numeric && v.type == "number") WeightBox->addItem(text(v.name));
  WeightBox->setToolTip(QStringLiteral("Survey weights: cases with a missing, zero or negative weight are left out"));
  if (!file.weightVariable.empty())
    WeightBox->setCurrentIndex(std::max(0, WeightBox->findText(text(file.weightVariable))));
  weightRow->addWidget(WeightBox);
  WeightNote = new QLabel(this);
  WeightNote->setObjectName(QStringLiteral("WeightNote"));
  weightRow->addWidget(WeightNote, 1);
  form->addRow(QStringLiteral("&Weight:"), weightRow);
  // labelForField returns the label that addRow made from the text; the buddy lets its &W mnemonic
  // focus the combo box rather than the row layout.
  qobject_cast<QLabel*>(form->labelForField(weightRow))->setBuddy(WeightBox);
  // weightChosen clears this note once the user picks a weight.
  if (!file.weightVariable.empty()) WeightNote->setText(QStringLiteral("the file's own weight variable"));
  if (file.format == "CSV") {
    auto* csv = new QHBoxLayout;
    EncodingBox = new QComboBox(this);
    EncodingBox->setObjectName(QStringLiteral("EncodingBox"));
    // A UTF-16 file is only offered its detected encoding, with the box disabled, since the three
    // 8-bit choices do not apply to it.
    const bool utf16 = file.encoding == io::TextEncoding::Utf16LE || file.encoding == io::TextEncoding::Utf16BE;
    if (utf16) EncodingBox->addItem(text(io::encodingName(file.encoding)), static_cast<int>(file.encoding));
    for (io::TextEncoding e : {io::TextEncoding::Utf8, io::TextEncoding::Windows1252, io::TextEncoding::Latin1})
      EncodingBox->addItem(text(io::encodingName(e)), static_cast<int>(e));
    EncodingBox->setCurrentIndex(EncodingBox->findData(static_cast<int>(file.encoding)));
    EncodingBox->setEnabled(!utf16);
    csv->addWidget(EncodingBox);
    ThousandsBox = new QComboBox(this);
    ThousandsBox->setObjectName(QStringLiteral("ThousandsBox"));
    // Item data is the mark's character code; 0 means no mark, and askReread casts it back to
    // char.
    ThousandsBox->addItem(QStringLiteral("none"), 0);
    // The mark that is not the decimal mark.
    const char other = file.decimalComma ? '.' : ',';
    // With a decimal comma the only other mark is '.', shown as "point"; with a decimal point it
    // is ',', shown as "comma".
    ThousandsBox->addItem(file.decimalComma ? QStringLiteral("point") : QStringLiteral("comma"), int{other});
    ThousandsBox->setCurrentIndex(file.thousands == other ? 1 : 0);
    auto* thousandsLabel = new QLabel(QStringLiteral("&Thousands mark:"), this);
    thousandsLabel->setBuddy(ThousandsBox);
    csv->addWidget(thousandsLabel);
    csv->addWidget(ThousandsBox);
    csv->addStretch();
    form->addRow(QStringLiteral("&Encoding:"), csv);
    qobject_cast<QLabel*>(form->labelForField(csv))->setBuddy(EncodingBox);
    // activated fires only on a user choice, not on setCurrentIndex, so setting up the boxes never
    // triggers a reread.
    connect(EncodingBox, &QComboBox::activated, this, [this] { askReread(); });
    connect(ThousandsBox, &QComboBox::activated, this, [this] { askReread(); });
  }
  layout->addLayout(form);

  auto* kind = new QGroupBox(QStringLiteral("Three-way data"), this);
  auto* grid = new QVBoxLayout(kind);
  TwoWay = new QRadioButton(QStringLiteral("&none (two-way data)"), kind);
  KBlocks = new QRadioButton(QStringLiteral("k-&blocks"), kind);
  KSamples = new QRadioButton(QStringLiteral("k-&samples from the variable"), kind);
  TwoWay->setChecked(true);
  auto* blocks = new QHBoxLayout;
  blocks->addWidget(KBlocks);
  blocks->addWidget(new QLabel(QStringLiteral("block size:"), kind));
  BlockSize = new QSpinBox(kind);
  BlockSize->setRange(1, MaxBlocks);
  blocks->addWidget(BlockSize);
  CaseFirst = new QRadioButton(QStringLiteral("measurements within cases"), kind);
  MeasFirst = new QRadioButton(QStringLiteral("cases within measurements"), kind);
  // All five radio buttons share the parent kind; this group makes the order pair exclusive only
  // between themselves, apart from TwoWay, KBlocks and KSamples.
  auto* order = new QButtonGroup(kind);
  order->addButton(CaseFirst);
  order->addButton(MeasFirst);
  CaseFirst->setChecked(true);
  blocks->addWidget(CaseFirst);
  blocks->addWidget(MeasFirst);
  blocks->addStretch();
  auto* samples = new QHBoxLayout;
  samples->addWidget(KSamples);
  SubsampleBox = new QComboBox(kind);
  SubsampleBox->setObjectName(QStringLiteral("SubsampleBox"));
  for (const SurveyVariable& v : file.variables)
    if (v.numeric) SubsampleBox->addItem(text(v.name));
  samples->addWidget(SubsampleBox, 1);
  grid->addWidget(TwoWay);
  grid->addLayout(blocks);
  grid->addLayout(samples);
  SubsampleLabels = new QLabel(kind);
  SubsampleLabels->setWordWrap(true);
  grid->addWidget(SubsampleLabels);
  layout->addWidget(kind);

  auto* buttons = new QDialogButtonBox(this);
  OKBtn = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  CancelBtn = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // itemChanged also fires on programmatic setCheckState; untick's Unchecked change re-enters this
  // handler and reaches refresh, so the returns below avoid a second refresh.
  connect(Variables, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // Ticking the ID, the subsample variable or the weight as data takes it
    // off again (the weight with its note).
    if (item->column() == UseColumn && item->checkState() == Qt::Checked) {
      const QString name = Variables->item(item->row(), NameColumn)->text();
      // The weight row goes through weightChosen so that WeightNote explains the untick.
      if (WeightBox->currentIndex() > 0 && name == WeightBox->currentText()) {
        weightChosen();
        return;
      }
      if ((IdBox->currentIndex() > 0 && name == IdBox->currentText()) ||
          (KSamples->isChecked() && name == SubsampleBox->currentText())) {
        untick(name);
        return;
      }
    }
    refresh();
  });
  connect(IdBox, &QComboBox::activated, this, [this] {
    // When the row was ticked, untick's change reaches itemChanged, which refreshes the count.
    if (IdBox->currentIndex() > 0) untick(IdBox->currentText());
  });
  // currentIndexChanged also fires on programmatic changes, such as carry restoring the subsample
  // variable.
  connect(SubsampleBox, &QComboBox::currentIndexChanged, this, [this] {
    if (KSamples->isChecked()) untick(SubsampleBox->currentText());
    refresh();
  });
  for (QRadioButton* b : {TwoWay, KBlocks, KSamples})
    connect(b, &QRadioButton::toggled, this, [this] {
      if (KSamples->isChecked()) untick(SubsampleBox->currentText());
      refresh();
    });

  // Runs on every keystroke, so choosability and missing counts follow the codes as they are
  // typed.
  connect(MissingEdit, &QLineEdit::textChanged, this, [this] { applyCodes(); });
  connect(WeightBox, &QComboBox::activated, this, [this] { weightChosen(); });

  // The first ticks use no ID and no missing codes, with the file's own weight left out.
  choose(defaultImportVariables(file, "", {}, file.weightVariable));
  resize(640, 570);
}

// Restores an earlier choice after the file has been read again; setting MissingEdit's text runs
// applyCodes through textChanged.
void ImportDialog::carry(const ImportOptions& earlier) {
  // Index 0 is "(row number)", and an ID missing from the new file gives -1, so both keep the
  // current selection.
  if (const int id = IdBox->findText(text(earlier.id)); id > 0) IdBox->setCurrentIndex(id);
  std::string codes;
  // Joins the codes with commas; {"99", "-9"} becomes "99,-9".
  for (const std::string& c : earlier.missingCodes) codes += (codes.empty() ? "" : ",") + c;
  MissingEdit->setText(text(codes));
  KBlocks->setChecked(earlier.kBlocks);
  BlockSize->setValue(earlier.blockSize);
  (earlier.caseFirst ? CaseFirst : MeasFirst)->setChecked(true);
  if (!earlier.subsamples.empty()) {
    KSamples->setChecked(true);
    SubsampleBox->setCurrentIndex(std::max(0, SubsampleBox->findText(text(earlier.subsamples))));
  }
  // The weight chosen before, when the file read again still has it as a
  // number; "(none)" stays "(none)".
  WeightBox->setCurrentIndex(earlier.weight.empty() ? 0 : std::max(0, WeightBox->findText(text(earlier.weight))));
  WeightNote->clear();
  // The ticks start afresh: the file read again may have more variables
  // that can be data (those the thousands mark made numbers).
  choose(defaultImportVariables(file_, earlier.id, earlier.missingCodes, options().weight));
}

// WeightNote is set only when the weight was ticked as data, which is the only case where the user
// needs telling.
void ImportDialog::weightChosen() {
  WeightNote->clear();
  if (WeightBox->currentIndex() <= 0) return;
  const QString name = WeightBox->currentText();
  if (untick(name)) WeightNote->setText(QStringLiteral("\"%1\" is the weight: taken out of the data").arg(name));
}

// Checks every row, not just the first match; the result is true if any of them was ticked.
bool ImportDialog::untick(const QString& name) {
  bool unticked = false;
  for (int r = 0; r < Variables->rowCount(); ++r)
    if (QTableWidgetItem* use = Variables->item(r, UseColumn);
        Variables->item(r, NameColumn)->text() == name && use->checkState() == Qt::Checked) {
      use->setCheckState(Qt::Unchecked);
      unticked = true;
    }
  return unticked;
}

// Builds the format for a reread: the separator and decimal mark stay as detected, and the
// encoding and thousands mark come from the boxes.
void ImportDialog::askReread() {
  CsvFormat format;
  format.separator = file_.separator;
  format.decimalComma = file_.decimalComma;
  const auto encoding = static_cast<io::TextEncoding>(EncodingBox->currentData().toInt());
  format.thousands = static_cast<char>(ThousandsBox->currentData().toInt());
  // Nothing changed (for example, the same item chosen again), so the dialog stays open.
  if (encoding == file_.encoding && format.thousands == file_.thousands) return;
  // An encoding left as found stays found (and the report says so).
  format.encoding = encoding == file_.encoding ? file_.askedEncoding : encoding;
  reread_ = format;
  // Accepting ends the dialog; the caller finds the request in options().reread.
  accept();
}

// Only text variables can change state here; numeric ones are always choosable.
void ImportDialog::applyCodes() {
  const ImportOptions o = options();
  // Blocks itemChanged during the loop so that refresh runs once, at the end.
  const QSignalBlocker quiet(Variables);
  for (int r = 0; r < Variables->rowCount(); ++r) {
    const SurveyVariable& v = file_.variables[static_cast<std::size_t>(r)];
    if (v.numeric) continue;
    QTableWidgetItem* use = Variables->item(r, UseColumn);
    const bool can = choosable(v, o.missingCodes);
    const bool could = use->flags() & Qt::ItemIsUserCheckable;
    if (can != could) {
      use->setFlags(can ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled : Qt::ItemFlags{});
      // A variable that becomes choosable is ticked at once; one that stops being choosable is
      // unticked.
      use->setCheckState(can ? Qt::Checked : Qt::Unchecked);
    }
    int missing = v.missing;
    for (const auto& [t, count] : v.texts)
      if (std::find(o.missingCodes.begin(), o.missingCodes.end(), t) != o.missingCodes.end()) missing += count;
    Variables->item(r, 4)->setText(QString::number(missing));
    Variables->item(r, 3)->setText(can ? QStringLiteral("number") : text(v.type));
  }
  refresh();
}

void ImportDialog::choose(const std::vector<std::string>& names) {
  for (int r = 0; r < Variables->rowCount(); ++r) {
    QTableWidgetItem* use = Variables->item(r, UseColumn);
    // Rows that cannot be ticked keep their state.
    if (!(use->flags() & Qt::ItemIsUserCheckable)) continue;
    const std::string name = file_.variables[static_cast<std::size_t>(r)].name;
    use->setCheckState(std::find(names.begin(), names.end(), name) != names.end() ? Qt::Checked : Qt::Unchecked);
  }
  refresh();
}

ImportOptions ImportDialog::options() const {
  ImportOptions o;
  o.reread = reread_;
  // The ID, subsample and weight names stay empty when unset, so the comparisons below exclude
  // nothing for them.
  if (IdBox->currentIndex() > 0) o.id = IdBox->currentText().toStdString();
  if (KSamples->isChecked()) o.subsamples = SubsampleBox->currentText().toStdString();
  if (WeightBox->currentIndex() > 0) o.weight = WeightBox->currentText().toStdString();
  for (int r = 0; r < Variables->rowCount(); ++r) {
    const std::string name = file_.variables[static_cast<std::size_t>(r)].name;
    // The ID, the subsample variable and the weight are never data, checked
    // or not.
    const bool use = Variables->item(r, UseColumn)->checkState() == Qt::Checked;
    // A ticked row still leaves out the ID, subsample variable and weight, even when untick has
    // not run.
    if (use && name != o.id && name != o.subsamples && name != o.weight) o.variables.push_back(name);
    // A variable used as data is described by its name, not kept twice.
    if (!use && Variables->item(r, DescribeColumn)->checkState() == Qt::Checked) o.descriptors.push_back(name);
  }
  // "99, -9" gives {"99", "-9"}; parts with no characters between commas are dropped.
  const QStringList codes = MissingEdit->text().split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (const QString& c : codes) o.missingCodes.push_back(c.trimmed().toStdString());
  o.kBlocks = KBlocks->isChecked();
  // Without k-blocks the block size is 1, whatever the spin box shows.
  o.blockSize = o.kBlocks ? BlockSize->value() : 1;
  o.caseFirst = CaseFirst->isChecked();
  return o;
}

void ImportDialog::refresh() {
  int chosen = 0;
  // The count is taken from the ticks, so it matches options() only because untick keeps ID,
  // subsample and weight rows unticked.
  for (int r = 0; r < Variables->rowCount(); ++r) chosen += Variables->item(r, UseColumn)->checkState() == Qt::Checked;
  int describing = 0;
  for (int r = 0; r < Variables->rowCount(); ++r)
    describing += Variables->item(r, UseColumn)->checkState() != Qt::Checked &&
                  Variables->item(r, DescribeColumn)->checkState() == Qt::Checked;
  QString chosenText = QStringLiteral("%1 of at most %2 variables chosen").arg(chosen).arg(MaxImportVariables);
  if (describing > 0)
    chosenText += QStringLiteral(", %1 of at most %2 to describe").arg(describing).arg(MaxDescriptors);
  ChosenLabel->setText(chosenText);
  BlockSize->setEnabled(KBlocks->isChecked());
  CaseFirst->setEnabled(KBlocks->isChecked());
  MeasFirst->setEnabled(KBlocks->isChecked());
  SubsampleBox->setEnabled(KSamples->isChecked());
  QString labels;
  if (KSamples->isChecked()) {
    for (const SurveyVariable& v : file_.variables)
      if (text(v.name) == SubsampleBox->currentText())
        for (const auto& [value, label] : v.valueLabels)
          labels += (labels.isEmpty() ? QString() : QStringLiteral(", ")) + text(formatGeneral(value)) +
                    QStringLiteral(" = ") + text(label);
  }
  SubsampleLabels->setText(labels);
  // Hidden when the variable has no value labels or k-samples is off.
  SubsampleLabels->setVisible(!labels.isEmpty());
}

}  // namespace volmar
