// The banner of the maker's video channel: the logo, the title and a line about the
// channel, a "knowMore" pill and a large play outline; a tap opens the channel's site.
#pragma once

#include "lib/home/banner_frame.h"

class TvBanner : public home::BannerFrame {
    Q_OBJECT
public:
    static inline const QString kLogo = QStringLiteral("images/tv_banner/logo_1024.png");

    explicit TvBanner(QWidget *parent = nullptr);

protected:
    void paintContent(QPainter &painter, const QRect &frame) override;
};
