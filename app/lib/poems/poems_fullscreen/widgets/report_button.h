// The report of a poem: a red flag that asks for confirmation and thanks the reader.
#pragma once

#include <QWidget>

namespace poems::fullscreen {

class ReportButton : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kDialogName = "reportPoemDialog";
    // The thanks shown once the report is confirmed.
    static inline const QString kReportSentText =
        QStringLiteral("Your report has been sent. The administration will review it as soon as possible.");
    static constexpr int kSize = 30;

    explicit ReportButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void askToReport();
};

} // namespace poems::fullscreen
