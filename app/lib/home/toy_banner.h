// The banner of the maker's toy: its box and the device, the title picture, a line about
// it and a "knowMore" pill. A tap (the pill included) asks where the user lives and opens
// the matching shop; a long press asks whether to hide the banner for good.
#pragma once

#include "lib/home/banner_frame.h"

#include <QStringList>

#include <functional>

class ToyBanner : public home::BannerFrame {
    Q_OBJECT
public:
    static constexpr const char *kRegionDialogName = "toyRegionDialog";
    static constexpr const char *kHideDialogName = "toyHideDialog";

    explicit ToyBanner(std::function<void(bool)> onHide, QWidget *parent = nullptr);

    // The three pictures, in this order: the device, the title, the box.
    const QStringList &images() const { return m_images; }
    // Where the pill is drawn (for a tap on it).
    QRect pillRect() const { return column(frameRect()).pill; }

    void showWebsiteDialog();
    void showHideConfirmationDialog();

protected:
    void paintContent(QPainter &painter, const QRect &frame) override;
    void changeEvent(QEvent *event) override;

private:
    struct Column {
        QRect title, line, pill;
    };
    // The right column, centred in the frame's right part.
    Column column(const QRect &frame) const;
    void precacheImages();

    std::function<void(bool)> m_onHide;
    QStringList m_images;
};
