#pragma once
// A list box of text lines for logs that grow all day: adding a line costs the same however
// many it holds (the view works on the visible rows only, all rows being one text line high),
// and it keeps at most a fixed number of lines, dropping the oldest. One line is selected at a
// time; DisplayRole gives each line's whole text.

#include <QAbstractItemView>
#include <QAbstractListModel>

#include <deque>

// The lines, oldest first.
class CLineModel : public QAbstractListModel {
    Q_OBJECT
public:
    CLineModel(int maxLines, QObject* parent);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

    // Drops the oldest line first when the list is full.
    void Append(const QString& line);
    void Clear();
    [[nodiscard]] const QString& Line(int row) const {
        return m_lines[static_cast<std::size_t>(row)];
    }
    [[nodiscard]] int MaxLines() const { return m_maxLines; }

private:
    std::deque<QString> m_lines;
    int m_maxLines;
};

class CLineList : public QAbstractItemView {
    Q_OBJECT
public:
    static constexpr int kDefaultMaxLines = 100000;

    explicit CLineList(QWidget* parent, int maxLines = kDefaultMaxLines);

    // The calls of a list box: add a line at the end, select a row (which scrolls to it),
    // empty the list.
    void addItem(const QString& line);
    void setCurrentRow(int row);
    void clear();
    [[nodiscard]] int count() const { return m_lines->rowCount(); }
    [[nodiscard]] int currentRow() const;
    [[nodiscard]] QString LineAt(int row) const { return m_lines->Line(row); }
    [[nodiscard]] int MaxLines() const { return m_lines->MaxLines(); }
    [[nodiscard]] int TopRow() const;

    [[nodiscard]] QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    [[nodiscard]] QModelIndex indexAt(const QPoint& point) const override;

protected:
    [[nodiscard]] QModelIndex moveCursor(CursorAction action,
                                         Qt::KeyboardModifiers modifiers) override;
    [[nodiscard]] int horizontalOffset() const override;
    [[nodiscard]] int verticalOffset() const override;
    [[nodiscard]] bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override;
    [[nodiscard]] QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int first, int last) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) override;

private:
    [[nodiscard]] int VisibleRows() const;  // whole rows that fit
    [[nodiscard]] int LineHeight() const;
    [[nodiscard]] int LineWidth(const QString& line) const;  // pixels, with the text margins
    [[nodiscard]] int RowWidth() const;
    [[nodiscard]] QRect RowRect(int row) const;
    [[nodiscard]] int RowAt(int y) const;  // may lie outside the list

    CLineModel* m_lines;
    int m_rowHeight = 1;   // pixels
    int m_widestLine = 0;  // pixels, of any line added since the last clear or font change
};
