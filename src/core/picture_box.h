#pragma once

#include <QString>
#include <QSvgRenderer>
#include <QWidget>

// Shows an SVG picture centred and scaled proportionally to fit.
class TPictureBox : public QWidget {
    Q_OBJECT
public:
    explicit TPictureBox(QWidget* parent = nullptr);

    void setSource(const QString& resourcePath);
    QString source() const { return fSource; }
    bool hasPicture() const { return fRenderer.isValid(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString fSource;
    QSvgRenderer fRenderer;
};
