#include "core/picture_box.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>

namespace {

QSvgRenderer* sharedRenderer(const QString& aPath) {
    // One per picture for the application's life: a panel passes through the default
    // picture on its way to its own, so a renderer let go with its last box would be
    // read again for every panel.
    static QHash<QString, QPointer<QSvgRenderer>> renderers;
    QPointer<QSvgRenderer>& kept = renderers[aPath];
    if (!kept) kept = new QSvgRenderer(aPath, QCoreApplication::instance());
    return kept;
}

}  // namespace

TPictureBox::TPictureBox(QWidget* parent) : QWidget(parent) {}

void TPictureBox::setSource(const QString& resourcePath) {
    fSource = resourcePath;
    fRenderer = sharedRenderer(resourcePath);
    update();
}

bool TPictureBox::hasPicture() const {
    return fRenderer && fRenderer->isValid();
}

void TPictureBox::paintEvent(QPaintEvent*) {
    if (!hasPicture()) return;
    QSizeF size = fRenderer->defaultSize();
    size.scale(QSizeF(width(), height()), Qt::KeepAspectRatio);
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                        size.height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fRenderer->render(&painter, target);
}
