/*
 * Shows the parameters document as a folder tree filled from the catalogue, next to a list of the
 * selected folder's own parameters. Each rebuild unregisters the previous rows' parameters from
 * the document and registers the readable ones, so the document requests values for the shown rows
 * only. OnUpdate rebuilds the list for hint 0 and otherwise treats the hint as a parameter id
 * whose value cell is rewritten. Double-clicking a writable row opens the edit dialog, queues a
 * write job and stores the new value in the document. Column widths are read from and written to
 * the profile section kSection.
 */
#include "gui/CViewParameters.h"

#include "comm/CJobWriteParameter.h"
#include "gui/CDlgEditParams.h"
#include "gui/CMorvelApp.h"
#include "gui/QtTreeControl.h"
#include "gui/WindowPlacement.h"
#include "platform/Strings.h"

#include <QApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quenvar {
namespace {

struct Column {
  int headerId;
  int widthAtCreation;
  const char* key;
  int storedDefault;
  Qt::Alignment alignment;
};

// The order matches the list columns 0 to 4. The key names each column's width in the profile, and
// storedDefault is used when the profile has no value for that key.
constexpr Column kColumnTable[CViewParameters::kColumns] = {
    {StringId::ColumnId, 50, "c0", 30, Qt::AlignLeft},
    {StringId::ColumnName, 170, "c1", 140, Qt::AlignLeft},
    {StringId::ColumnValue, 110, "c2", 100, Qt::AlignRight},
    {StringId::ColumnUnit, 50, "c3", 60, Qt::AlignLeft},
    {StringId::ColumnDescription, 400, "c4", 600, Qt::AlignLeft},
};

}  // namespace

CViewParameters::CViewParameters(CMorvelApp& app, QWidget* parent)
    : QWidget(parent),
      app_(app),
      tree_(new QTreeWidget(this)),
      list_(new QTreeWidget(this)),
      folderLabel_(new QLabel(app.Text(StringId::FolderLabel), this)),
      parametersLabel_(new QLabel(app.Text(StringId::ParametersLabel), this)),
      close_(new QPushButton(app.Text(StringId::CloseButton), this)) {
  tree_->setObjectName(QStringLiteral("folders"));
  list_->setObjectName(QStringLiteral("parameters"));
  close_->setObjectName(QStringLiteral("close"));
  // The view registers with the document while it is being built, so document updates reach it
  // from the start.
  app_.DocParameters()->AddView(this);
}

CViewParameters::~CViewParameters() {
  // The widths are stored and the visible parameters released before the view leaves the document.
  StoreColumnWidths();
  UnregisterRows();
  app_.DocParameters()->RemoveView(this);
}

void CViewParameters::OnInitialUpdate() {
  QWidget* frame = window();
  QString title = app_.Text(StringId::DeviceParametersTitle);
  if (!app_.revision.empty())
    title += QStringLiteral(" - Firmware ") + QString::fromStdString(app_.revision);
  frame->setWindowTitle(title);
  // The placement is restored onto the whole frame, overriding the size OnDeviceParameters gave
  // it.
  WindowPlacement::Restore(app_.GetProfile(), kSection, *frame);

  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(true);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  tree_->setDragDropMode(QAbstractItemView::NoDragDrop);
  QtTreeControl control(*tree_);
  // The tree is filled through a QtTreeControl adapter over the QTreeWidget, starting at the root.
  app_.Catalogue().FillTree(control, TreeControl::kRoot);

  list_->setColumnCount(kColumns);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setAlternatingRowColors(true);
  list_->header()->setStretchLastSection(false);
  QStringList headers;
  for (const Column& column : kColumnTable) headers << app_.Text(column.headerId);
  list_->setHeaderLabels(headers);
  list_->headerItem()->setTextAlignment(kValueColumn, Qt::AlignRight | Qt::AlignVCenter);
  for (int i = 0; i < kColumns; ++i) {
    list_->setColumnWidth(i, kColumnTable[i].widthAtCreation);
    // The creation width is set first and then replaced by the stored width, or by storedDefault
    // when the profile has none. For the value column, that gives 110 and then 100.
    list_->setColumnWidth(i, app_.GetProfile().GetInt(kSection, kColumnTable[i].key,
                                                      kColumnTable[i].storedDefault));
  }

  auto* left = new QWidget(this);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addWidget(folderLabel_);
  leftLayout->addWidget(tree_);
  auto* right = new QWidget(this);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(parametersLabel_);
  rightLayout->addWidget(list_);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(left);
  splitter->addWidget(right);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 4);
  splitter->setSizes({300, 900});
  auto* layout = new QGridLayout(this);
  layout->addWidget(splitter, 0, 0, 1, 2);
  // The close button sits in column 1, and column 0 takes the spare width, which keeps the button
  // at the right edge.
  layout->addWidget(close_, 1, 1);
  layout->setColumnStretch(0, 1);

  connect(tree_, &QTreeWidget::itemSelectionChanged, this, &CViewParameters::OnFolderChanged);
  connect(list_, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { EditRow(list_->indexOfTopLevelItem(item)); });
  connect(close_, &QPushButton::clicked, this, [this] { window()->close(); });
}

void CViewParameters::OnUpdate(uintptr_t hint) {
  if (hint == 0)
    RebuildList();
  else
    RefreshValue(static_cast<uint32_t>(hint));
}

void CViewParameters::OnConnectionState(int32_t) { RebuildList(); }

void CViewParameters::OnFolderChanged() {
  // Reads still queued for the previous folder are dropped before the new rows register their
  // parameters.
  app_.Controller().ClearParameterQueue();
  RebuildList();
  app_.DocParameters()->RequestVisibleUpdate();
}

void CViewParameters::OnRefresh() { OnFolderChanged(); }

QString CViewParameters::ValueText(uint32_t id) const {
  // The cell shows "--" when there is no connection, or when the document lookup or text
  // conversion throws.
  if (!app_.Controller().IsConnected()) return QStringLiteral("--");
  try {
    return QString::fromStdString(app_.DocParameters()->GetValue(id).ToText(app_.Catalogue()));
  } catch (const std::exception&) {
    return QStringLiteral("--");
  }
}

void CViewParameters::UnregisterRows() {
  for (uint32_t id : registered_) app_.DocParameters()->RemoveVisibleParameter(id);
  registered_.clear();
  rows_.clear();
}

void CViewParameters::RebuildList() {
  UnregisterRows();
  list_->clear();
  QTreeWidgetItem* folder = tree_->currentItem();
  // With no current item, or a current item that is not selected, the list is left empty.
  if (!folder || !folder->isSelected()) return;
  std::vector<const CParameterDescription*> parameters;
  try {
    app_.Catalogue().GetFolderOwnParameters(folder->text(0).toStdString(), parameters);
  } catch (const std::exception&) {
    return;  // a folder the catalogue cannot find by its name lists nothing
  }
  QList<QTreeWidgetItem*> items;
  for (const CParameterDescription* d : parameters) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, QString::number(d->id));
    item->setText(1, QString::fromStdString(d->name));
    item->setText(kValueColumn, ValueText(d->id));
    item->setTextAlignment(kValueColumn, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(3, QString::fromStdString(d->unit));
    item->setText(4, QString::fromStdString(d->helpText));
    item->setToolTip(4, QString::fromStdString(d->helpText));
    items << item;
    // rows_ keeps one id per list row in row order, while registered_ keeps only the readable ids
    // that were registered.
    rows_.push_back(d->id);
    // A parameter the filter refuses to read would bring an error box with every refresh.
    if (AccessType::AllowsRead(d->accessType)) {
      app_.DocParameters()->AddVisibleParameter(d->id);
      registered_.push_back(d->id);
    }
  }
  list_->addTopLevelItems(items);
}

void CViewParameters::RefreshValue(uint32_t id) {
  for (std::size_t row = 0; row < rows_.size(); ++row)
    if (rows_[row] == id)
      list_->topLevelItem(static_cast<int>(row))->setText(kValueColumn, ValueText(id));
}

void CViewParameters::EditRow(int row) {
  // Rows outside rows_ are ignored, and so are parameters that are neither read-write nor
  // write-only.
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return;
  const uint32_t id = rows_[static_cast<std::size_t>(row)];
  const CParameterDescription description = app_.Catalogue().GetParameter(id);
  if (description.accessType != AccessType::ReadWrite && description.accessType != AccessType::WriteOnly)
    return;
  // The dialog is parented to the window that is active at that moment and starts from the
  // document's current value and the catalogue description.
  CDlgEditParams dialog(app_, QApplication::activeWindow());
  dialog.Assign(app_.DocParameters()->GetValue(id));
  dialog.Assign(description);
  if (dialog.exec() != QDialog::Accepted) return;
  const CParameterValue value = dialog.Value();
  std::unique_ptr<CJobAbstract> job = std::make_unique<CJobWriteParameter>(value);
  // When the controller refuses the job, an error is shown and the document keeps its old value.
  if (!app_.Controller().AddMeasurementJob(job)) {
    app_.GetPrompter().Show(app_.TextStd(StringId::ModbusError), "", PromptIcon::Error);
    return;
  }
  // The value is stored in the document as soon as the job is queued, and hint 0 makes every view
  // rebuild its list.
  app_.DocParameters()->SetValue(id, value.value.dataType, value.value.bits);
  app_.DocParameters()->UpdateAllViews(0);
}

void CViewParameters::StoreColumnWidths() {
  for (int i = 0; i < kColumns; ++i)
    app_.GetProfile().WriteInt(kSection, kColumnTable[i].key, list_->columnWidth(i));
}

}  // namespace quenvar
