#pragma once

#include "gui/ConnectionStateView.h"
#include "platform/View.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace quenvar {

class CMorvelApp;

// The catalogue's folders on the left, the parameters of the selected folder with their
// current values on the right; a double click edits a writable parameter.
class CViewParameters : public QWidget, public View, public ConnectionStateView {
  Q_OBJECT
 public:
  static constexpr const char* kSection = "CViewParameters";
  static constexpr int kColumns = 5;
  static constexpr int kValueColumn = 2;

  CViewParameters(CMorvelApp& app, QWidget* parent);
  ~CViewParameters() override;

  void OnInitialUpdate();
  void OnUpdate(uintptr_t hint) override;
  void OnConnectionState(int32_t state) override;
  // The refresh command: the same as choosing the folder again.
  void OnRefresh();
  // Edits the parameter of a row (double click).
  void EditRow(int row);

  QTreeWidget* FolderTree() const { return tree_; }
  QTreeWidget* ParameterList() const { return list_; }

 private:
  void OnFolderChanged();
  void RebuildList();
  void RefreshValue(uint32_t id);
  QString ValueText(uint32_t id) const;
  void UnregisterRows();
  void StoreColumnWidths();

  CMorvelApp& app_;
  QTreeWidget* tree_;
  QTreeWidget* list_;
  QLabel* folderLabel_;
  QLabel* parametersLabel_;
  QPushButton* close_;
  // Parameter id of each row.
  std::vector<uint32_t> rows_;
  // The rows' ids registered with the document for reading.
  std::vector<uint32_t> registered_;
};

}  // namespace quenvar
