#include "window/traffic_delegate.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>

namespace {

// Characters beyond the width, so the elision mark still shows where the text goes on.
constexpr qsizetype kSpare = 8;

}  // namespace

void TTrafficDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // A proportional font's narrow letters fit more: count half its average width for them.
    const int average = option->fontMetrics.averageCharWidth();
    const int charWidth = std::max(1, QFontInfo(option->font).fixedPitch() ? average : average / 2);
    const qsizetype fits = option->rect.width() / charWidth + kSpare;
    if (option->text.size() > fits) option->text.truncate(fits);
}
