#pragma once

#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QWidget>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "platform/app_context.h"
#include "platform/dialogs.h"

// Gives a new control its name, the one tests and the automation find it by.
template <class W>
W* named(W* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

// Just a position: the control takes the size its content needs.
inline QRect at(int x, int y) {
    return QRect(x, y, 0, 0);
}

// The size a new label needs for its text. Shaping text is the dearest part of making a
// panel, and a ward makes the same captions a thousand times over (UI thread).
inline QSize textSize(QLabel* label) {
    static QHash<QString, QSize> sizes;
    label->ensurePolished();
    const QString key = label->font().key() + QChar(0) + label->text();
    if (const auto found = sizes.constFind(key); found != sizes.cend()) return *found;
    if (sizes.size() >= 4096) sizes.clear();
    return *sizes.insert(key, label->sizeHint());
}

// A new named control at a fixed place in its parent. Extra arguments go to the
// control's constructor ahead of the parent (a caption, a text).
template <class T, class... Args>
T* make(QWidget* parent, const char* name, QRect geometry, Args&&... args) {
    auto* widget = new T(std::forward<Args>(args)..., parent);
    if (name) widget->setObjectName(QLatin1String(name));
    if (geometry.isValid()) {
        widget->setGeometry(geometry);
        return widget;
    }
    if constexpr (std::is_same_v<T, QLabel>)
        widget->resize(textSize(widget));
    else
        widget->adjustSize();
    widget->move(geometry.topLeft());
    return widget;
}

// Nobody types in a headless run, so every list's field shares this idle completer instead
// of each making one over its items, the dearest part of making the list.
inline QCompleter* idleCompleter() {
    static QPointer<QCompleter> shared;
    if (!shared) shared = new QCompleter(QCoreApplication::instance());
    return shared;
}

// A list whose edit field takes any text, showing the first item. Given its field
// directly, the list makes its popup when it first opens rather than now.
inline QComboBox* editableList(QWidget* parent, const char* name, QRect geometry, const QStringList& items) {
    auto* box = make<QComboBox>(parent, name, geometry);
    auto* field = new QLineEdit(box);
    if (TAppContext::headless()) field->setCompleter(idleCompleter());
    box->setLineEdit(field);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    box->setCurrentIndex(0);
    return box;
}

inline QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y) {
    return make<QLabel>(parent, name, at(x, y), text);
}

// Text beside controls that no name finds: only a window shows it, so a headless run, where a
// hospital's thousands of panels each have dozens, makes none.
inline void caption(QWidget* parent, const QString& text, QRect geometry, bool bold = false) {
    if (TAppContext::headless()) return;
    auto* shown = make<QLabel>(parent, nullptr, geometry, text);
    if (!bold) return;
    QFont font = shown->font();
    font.setBold(true);
    shown->setFont(font);
    if (!geometry.isValid()) shown->resize(textSize(shown));
}

// One row of a column of captioned edit boxes.
struct TCaptionedEdit {
    QLabel** label;
    QLineEdit** edit;
    const char* caption;
    const char* labelName;
    const char* editName;
    const char* text;
};

// Lays the rows out from top, captions at left and boxes at boxLeft; returns the
// top of the next row.
inline int captionedEdits(QWidget* parent, std::initializer_list<TCaptionedEdit> rows, int left, int top,
                          int boxLeft, int boxWidth, int rowHeight) {
    for (const TCaptionedEdit& row : rows) {
        *row.label = label(parent, row.labelName, QLatin1String(row.caption), left, top + 4);
        *row.edit =
            make<QLineEdit>(parent, row.editName, QRect(boxLeft, top, boxWidth, 24), QLatin1String(row.text));
        top += rowHeight;
    }
    return top;
}

// A "\u2026" button right beside the box that picks a file for it through the dialogs, so
// the automation's `file` action answers it; cancelling leaves the box as it was.
inline QToolButton* fileButton(QWidget* parent, const char* name, QLineEdit* box, TFileDialogKind kind,
                               const QString& caption, const QString& filter) {
    auto* button =
        make<QToolButton>(parent, name, QRect(box->geometry().right() + 5, box->y(), 28, box->height()));
    button->setText(QStringLiteral("\u2026"));
    button->setToolTip(caption);
    QObject::connect(button, &QToolButton::clicked, box, [box, kind, caption, filter] {
        const QString folder = QFileInfo(box->text().trimmed()).absolutePath();
        TDialogs::current().chooseFile(kind, caption, folder, filter,
                                       [box = QPointer<QLineEdit>(box)](const QString& path) {
                                           if (box && !path.isEmpty()) box->setText(path);
                                       });
    });
    return button;
}
