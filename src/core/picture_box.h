#pragma once

#include <QString>
#include <QWidget>

class QSvgRenderer;

// Shows an SVG picture centred and scaled proportionally to fit.
class TPictureBox : public QWidget {
    Q_OBJECT
public:
    explicit TPictureBox(QWidget* parent = nullptr);

    void setSource(const QString& resourcePath);
    QString source() const { return fSource; }
    bool hasPicture() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString fSource;
    // Boxes of one picture share it, read once: a ward has six hundred pumps (UI thread).
    QSvgRenderer* fRenderer = nullptr;
};
