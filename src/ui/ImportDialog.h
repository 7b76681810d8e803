#pragma once

#include <QDialog>

#include "commands/Import.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace volmar {

// "Import survey data": lists the file's variables (name, label, type,
// missing values) with a check box for each numeric one, and takes the ID,
// the missing codes and the three-way layout. "&OK" passes the choice on;
// the import itself checks it and says what is wrong.
class ImportDialog : public QDialog {
  Q_OBJECT

 public:
  ImportDialog(const SurveyFile& file, QWidget* parent = nullptr);

  QLabel* FileLabel;
  QTableWidget* Variables;  // columns: use, name, label, type, missing
  QLabel* ChosenLabel;
  QComboBox* IdBox;        // "(row number)" then every variable
  QLineEdit* MissingEdit;  // codes separated by commas
  // The survey weight: "(none)" then the numeric variables; an SPSS file's
  // own weight variable is proposed. The weight is never data: choosing it
  // takes it out of the data, and WeightNote says so.
  QComboBox* WeightBox;
  QLabel* WeightNote;
  // CSV: the text's encoding and the thousands mark; a change reads the
  // file again (the dialog closes with a choice that asks for it).
  QComboBox* EncodingBox = nullptr;
  QComboBox* ThousandsBox = nullptr;
  QRadioButton* TwoWay;
  QRadioButton* KBlocks;
  QRadioButton* KSamples;
  QSpinBox* BlockSize;
  QRadioButton* CaseFirst;
  QRadioButton* MeasFirst;
  QComboBox* SubsampleBox;  // numeric variables
  QLabel* SubsampleLabels;  // the chosen variable's value labels
  QPushButton* OKBtn;
  QPushButton* CancelBtn;

  // Checks the data variables by name (and unchecks the others).
  void choose(const std::vector<std::string>& names);
  // Takes over a choice made on the file read before (in another encoding
  // or number format): ID, missing codes and layout; the ticks are the
  // default choice with those codes.
  void carry(const ImportOptions& earlier);
  // What the controls say.
  ImportOptions options() const;

 private:
  void refresh();
  // Variables with text become choosable once their texts are all missing
  // codes; the missing counts take the codes in.
  void applyCodes();
  void askReread();
  void weightChosen();
  // Unticks the row of the chosen ID, subsample variable or weight (none of
  // them is data), so that the ticks and their count show what will be
  // imported; true when the row was ticked.
  bool untick(const QString& name);

  const SurveyFile& file_;
  std::optional<CsvFormat> reread_;
};

}  // namespace volmar
