/*
 * Keeps a bounded queue of text lines in a list model and shows them in a view that does its own
 * layout from one fixed row height. A line added reaches the view through the model's insert
 * signals, and the view then recomputes its scroll ranges and repaints. The vertical scroll bar
 * counts rows, not pixels, so its value is the top row, and RowAt and RowRect convert between rows
 * and viewport pixels.
 */
#include "monitor/ui/LineList.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace {
constexpr int kTextMargin = 3;  // pixels: the delegate's text margin on each side and a spare
}  // namespace

// At least one line is kept: with a limit of 0, Append would pop from an empty deque.
CLineModel::CLineModel(int maxLines, QObject* parent)
    : QAbstractListModel(parent), m_maxLines(std::max(maxLines, 1)) {}

int CLineModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant CLineModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    return Line(index.row());
}

// The new row number is taken after the removal: with a limit of 3 and 3 lines held, row 0 goes, 2
// remain and the new line becomes row 2.
void CLineModel::Append(const QString& line) {
    if (rowCount() >= m_maxLines) {
        beginRemoveRows({}, 0, 0);
        m_lines.pop_front();
        endRemoveRows();
    }
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_lines.push_back(line);
    endInsertRows();
}

void CLineModel::Clear() {
    beginResetModel();
    std::deque<QString>().swap(m_lines);  // gives the memory back, not just the lines
    endResetModel();
}

CLineList::CLineList(QWidget* parent, int maxLines)
    : QAbstractItemView(parent), m_lines(new CLineModel(maxLines, this)) {
    setModel(m_lines);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Matches updateGeometries, which gives the vertical bar a range in rows.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_rowHeight = LineHeight();
}

// The height the style gives a one-line item, as in the list boxes these lists replace.
int CLineList::LineHeight() const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("Xg");
    // Never below 1, because VisibleRows and RowAt divide by the row height.
    return std::max(
        1, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height());
}

int CLineList::LineWidth(const QString& line) const {
    return fontMetrics().horizontalAdvance(line) + 2 * kTextMargin + 2;
}

void CLineList::addItem(const QString& line) {
    // Measured before Append, whose insert signal leads to updateGeometries and so to the
    // horizontal range. Dropping an old line does not shrink this width, so it can exceed the
    // widest line still held.
    m_widestLine = std::max(m_widestLine, LineWidth(line));
    m_lines->Append(line);
}

void CLineList::setCurrentRow(int row) {
    setCurrentIndex(m_lines->index(row, 0));  // scrolls to it
}

void CLineList::clear() {
    m_lines->Clear();
    m_widestLine = 0;
    updateGeometries();
}

int CLineList::currentRow() const {
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : -1;
}

int CLineList::TopRow() const {
    return verticalScrollBar()->value();
}

// A partly visible row is not counted: 95 pixels at 20 a row give 4. The minimum of 1 keeps page
// moves from standing still in a tiny window.
int CLineList::VisibleRows() const {
    return std::max(1, viewport()->height() / m_rowHeight);
}

int CLineList::RowWidth() const {
    return std::max(m_widestLine, viewport()->width());
}

QRect CLineList::RowRect(int row) const {
    return {-horizontalOffset(), (row - TopRow()) * m_rowHeight, RowWidth(), m_rowHeight};
}

// Integer division rounds toward zero, so y = -5 would count as the top row; a negative y gives
// the row just above it instead. With top row 10 and 20 pixels a row, y = 45 gives 12 and y = -5
// gives 9.
int CLineList::RowAt(int y) const {
    return TopRow() + (y < 0 ? -1 : y / m_rowHeight);
}

QRect CLineList::visualRect(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != m_lines) {
        return {};
    }
    return RowRect(index.row());
}

// Works out a new top row and leaves it to the scroll bar to pull it into range. With 10 visible
// rows, bringing row 30 to the bottom gives top 21, showing 21 to 30. EnsureVisible moves nothing
// when the row already shows whole.
void CLineList::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid()) {
        return;
    }
    const int row = index.row();
    const int visible = VisibleRows();
    int top = TopRow();
    switch (hint) {
        case PositionAtTop:
            top = row;
            break;
        case PositionAtBottom:
            top = row - visible + 1;
            break;
        case PositionAtCenter:
            top = row - visible / 2;
            break;
        case EnsureVisible:
            if (row < top) {
                top = row;
            } else if (row >= top + visible) {
                top = row - visible + 1;
            }
            break;
    }
    verticalScrollBar()->setValue(top);
}

QModelIndex CLineList::indexAt(const QPoint& point) const {
    const int row = RowAt(point.y());
    if (row < 0 || row >= count() || point.x() + horizontalOffset() >= RowWidth()) {
        return {};
    }
    return m_lines->index(row, 0);
}

QModelIndex CLineList::moveCursor(CursorAction action, Qt::KeyboardModifiers /*modifiers*/) {
    if (count() == 0) {
        return {};
    }
    const int current = currentRow();
    // With no current row, the first Up or Down lands on row 0 rather than stepping past it.
    int row = current < 0 ? 0 : current;
    switch (action) {
        case MoveUp:
        case MovePrevious:
            row -= current < 0 ? 0 : 1;
            break;
        case MoveDown:
        case MoveNext:
            row += current < 0 ? 0 : 1;
            break;
        case MovePageUp:
            row -= VisibleRows();
            break;
        case MovePageDown:
            row += VisibleRows();
            break;
        case MoveHome:
            row = 0;
            break;
        case MoveEnd:
            row = count() - 1;
            break;
        default:
            break;
    }
    return m_lines->index(std::clamp(row, 0, count() - 1), 0);
}

int CLineList::horizontalOffset() const {
    return horizontalScrollBar()->value();
}

int CLineList::verticalOffset() const {
    return TopRow() * m_rowHeight;
}

bool CLineList::isIndexHidden(const QModelIndex& /*index*/) const {
    return false;
}

// Only the vertical extent counts, with top and bottom sorted first. An area holding no row still
// passes its flags on with an empty selection, so that a clearing flag takes effect.
void CLineList::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) {
    const int first = std::max(0, RowAt(std::min(rect.top(), rect.bottom())));
    const int last = std::min(count() - 1, RowAt(std::max(rect.top(), rect.bottom())));
    if (first > last) {
        selectionModel()->select(QItemSelection(), flags);
        return;
    }
    selectionModel()->select(QItemSelection(m_lines->index(first, 0), m_lines->index(last, 0)),
                             flags);
}

QRegion CLineList::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const int top = TopRow();
    // One row more than fits whole, to cover a partly visible one at the bottom; a long range is
    // clipped, not walked row by row.
    const int bottom = top + VisibleRows();
    for (const QItemSelectionRange& range : selection) {
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        if (first <= last) {
            region += RowRect(first).united(RowRect(last));
        }
    }
    return region;
}

void CLineList::updateGeometries() {
    QScrollBar* vertical = verticalScrollBar();
    const int visible = VisibleRows();
    // The largest value puts the last line at the bottom: 50 lines with 10 visible give 0 to 40.
    vertical->setRange(0, std::max(0, count() - visible));
    vertical->setPageStep(visible);
    vertical->setSingleStep(1);
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, m_widestLine - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(std::max(1, m_rowHeight));
    QAbstractItemView::updateGeometries();
}

void CLineList::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    // Only rows touching the area to repaint are drawn, so the cost does not grow with the list.
    const int first = std::max(0, RowAt(event->rect().top()));
    const int last = std::min(count() - 1, RowAt(event->rect().bottom()));
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex current = currentIndex();
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_lines->index(row, 0);
        QStyleOptionViewItem rowOption = option;
        rowOption.rect = RowRect(row);
        if (selectionModel()->isSelected(index)) {
            rowOption.state |= QStyle::State_Selected;
        }
        if (index == current && hasFocus()) {
            rowOption.state |= QStyle::State_HasFocus;
        }
        itemDelegate()->paint(&painter, rowOption, index);
    }
}

void CLineList::changeEvent(QEvent* event) {
    QAbstractItemView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_rowHeight = LineHeight();
        // Widths measured in another font (a zoom) would leave a scroll bar that is not needed.
        m_widestLine = 0;
        for (int row = 0; row < count(); ++row) {
            m_widestLine = std::max(m_widestLine, LineWidth(m_lines->Line(row)));
        }
        updateGeometries();
    }
}

void CLineList::rowsInserted(const QModelIndex& parent, int first, int last) {
    QAbstractItemView::rowsInserted(parent, first, last);
    updateGeometries();
    viewport()->update();
}

void CLineList::rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) {
    QAbstractItemView::rowsAboutToBeRemoved(parent, first, last);
    // The oldest lines go: the lines shown stay where they are on the screen.
    if (first < TopRow()) {
        // Runs before the rows go, lowering the top by the number removed above it. Row 0 dropped
        // with top row 10 gives 9, where the same line will then be; rows 0 to 14 dropped count
        // only as 0 to 9 and give 0.
        verticalScrollBar()->setValue(TopRow() - (std::min(last, TopRow() - 1) - first + 1));
    }
    viewport()->update();
}
