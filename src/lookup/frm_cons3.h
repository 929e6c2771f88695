/*
 * Declares the table model and the two picker dialogs that Qt shows over GridPicker and
 * TreePicker. Both dialogs and the model keep a reference to their picker, so the picker must
 * outlive them; all choices and filters live in the picker. The grid dialog matches search boxes
 * to columns by index, and the tree dialog matches items to the picker's nodes by index.
 */
#pragma once
// The pickers' windows: thin dialogs over GridPicker and TreePicker.

#include <QAbstractTableModel>
#include <QDialog>
#include <QTimer>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace lookup {

class GridPicker;
class TreePicker;

// The rows of the logic as a table: no widget per row.
class GridModel : public QAbstractTableModel {
 public:
  explicit GridModel(GridPicker& p, QObject* parent = nullptr) : QAbstractTableModel(parent), p_(p) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  // An empty reset tells the views to re-read every row and column from the picker after the
  // picker has changed them.
  void reset() {
    beginResetModel();
    endResetModel();
  }

 private:
  GridPicker& p_;
};

class Lib_FrmCons3 : public QDialog {
  Q_OBJECT
 public:
  explicit Lib_FrmCons3(GridPicker& picker, QWidget* parent = nullptr);

  // Pending typing is searched now (Enter, F5, arrows, focus out, reloads).
  void flush();
  // Null for any index without a box.
  QLineEdit* box(int i) const { return i >= 0 && i < int(boxes_.size()) ? boxes_[size_t(i)] : nullptr; }
  QTableView* list() const { return view_; }
  QPushButton* button(const QString& name) const;
  GridPicker& picker() { return p_; }
  // Delay in milliseconds between the last keystroke and the search.
  static constexpr int kDebounceMs = 150;

 public slots:
  void reject() override;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void refresh(bool sizeWindow = false);
  void layoutFrame();
  void placeBoxes();
  void syncSelection();
  void afterAccept();
  void watch(QWidget* w);
  int boxIndex(QObject* o) const;
  void storeWidths();

  GridPicker& p_;
  GridModel* model_;
  QLabel* label_;
  QWidget* strip_;
  QTableView* view_;
  QWidget* frame_;
  QPushButton *aceptar_, *cancelar_, *nueva_, *nuevo_, *todos_;
  // Box i stands over column i; there may be more boxes than columns, and the extra ones are
  // hidden.
  std::vector<QLineEdit*> boxes_;
  QTimer debounce_;
  // Index of the box whose typing waits for the timer, or -1.
  int pending_ = -1;
  // Set while syncSelection moves the selection, so those moves are not written back.
  bool syncing_ = false;
};

class Lib_FrmCons3Tree : public QDialog {
  Q_OBJECT
 public:
  explicit Lib_FrmCons3Tree(TreePicker& picker, QWidget* parent = nullptr);
  QTreeWidget* tree() const { return tree_; }
  QLineEdit* box() const { return box_; }

 public slots:
  void reject() override;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void refresh();
  void syncChecks();
  TreePicker& p_;
  QTreeWidget* tree_;
  QLineEdit* box_;
  // Same order as the picker's nodes, so an index names the same node in both.
  std::vector<QTreeWidgetItem*> items_;
  // Set while the tree is built or re-checked, so itemChanged does nothing then.
  bool building_ = false;
};

}  // namespace lookup
