#pragma once

#include <QLabel>
#include <QWidget>

// A small always-on-top window without caption buttons, where a simulator shows
// the progress of a long operation. Created hidden at start.
class TfrmWait : public QWidget {
    Q_OBJECT
public:
    explicit TfrmWait(QWidget* parent = nullptr);
    ~TfrmWait() override;

    // The one window created at start; null before that.
    static TfrmWait* instance();

    void setMessage(const QString& text);

    QLabel* pMessage;

protected:
    void showEvent(QShowEvent* event) override;
};
