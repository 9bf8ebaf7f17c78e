#include "window/traffic_delegate.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>

#include "window/traffic_model.h"

namespace {

// Characters beyond the width, so the elision mark still shows where the text goes on.
constexpr qsizetype kSpare = 8;

}  // namespace

void TTrafficDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // A note the panel wrote for itself is no message: besides its colour, it leans.
    if (index.data(TTrafficModel::kNoteRole).toBool()) option->font.setItalic(true);
    // A proportional font's narrow letters fit more: count half its average width for them.
    const int average = option->fontMetrics.averageCharWidth();
    const int charWidth = std::max(1, QFontInfo(option->font).fixedPitch() ? average : average / 2);
    const qsizetype fits = option->rect.width() / charWidth + kSpare;
    if (option->text.size() > fits) option->text.truncate(fits);
}
