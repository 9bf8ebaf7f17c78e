#include "core/picture_box.h"

#include <QPainter>

TPictureBox::TPictureBox(QWidget* parent) : QWidget(parent) {}

void TPictureBox::setSource(const QString& resourcePath) {
    fSource = resourcePath;
    fRenderer.load(resourcePath);
    update();
}

void TPictureBox::paintEvent(QPaintEvent*) {
    if (!fRenderer.isValid()) return;
    QSizeF size = fRenderer.defaultSize();
    size.scale(QSizeF(width(), height()), Qt::KeepAspectRatio);
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                        size.height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fRenderer.render(&painter, target);
}
