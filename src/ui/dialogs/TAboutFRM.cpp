#include "ui/dialogs/TAboutFRM.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "settings/SettingsStore.h"

namespace kov {

namespace {

// The picture: a sine wave with a step in it, the KTU's fault signal, in a frame.
class Picture : public QWidget {
public:
    Picture() { setFixedSize(72, 72); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = rect().adjusted(2, 2, -2, -2);
        painter.fillRect(frame, QColor(16, 40, 64));
        painter.setPen(QPen(QColor(90, 110, 130), 1));
        painter.drawLine(QPointF(frame.left(), frame.center().y()), QPointF(frame.right(), frame.center().y()));
        QPainterPath wave;
        // One path point per pixel column from 0 to the frame width, with t running from 0 to 1
        // across the frame.
        for (int x = 0; x <= static_cast<int>(frame.width()); ++x) {
            const double t = x / frame.width();
            // The amplitude jumps from 0.22 to 0.42 of the frame height at 45% of the width, which
            // draws the step in the wave.
            const double amplitude = t < 0.45 ? 0.22 : 0.42;
            // The sine argument t*4*pi*2 gives four full periods across the frame; screen y grows
            // downward, so the sine is subtracted from the centre line.
            const double y = frame.center().y() - amplitude * frame.height() * std::sin(t * 4 * 3.14159265 * 2);
            // The first point starts the path and every later point extends it with a line.
            if (x == 0)
                wave.moveTo(frame.left() + x, y);
            else
                wave.lineTo(frame.left() + x, y);
        }
        painter.setPen(QPen(QColor(80, 230, 120), 2));
        painter.drawPath(wave);
        // The border is drawn last so the wave's 2-pixel line cannot cover the frame edge.
        painter.setPen(QPen(QColor(200, 200, 200), 2));
        painter.drawRect(frame);
    }
};

}  // namespace

// The product name drawn three times: a light copy up and left, a dark copy down and right, the
// black text on top, which gives it the embossed look.
class TAboutFRM::EmbossedName : public QWidget {
public:
    explicit EmbossedName(const QString& text) : text_(text)
    {
        QFont big = font();
        big.setPointSize(16);
        big.setBold(true);
        setFont(big);
        const QFontMetrics metrics(big);
        // The extra pixels leave room for the 2-pixel margins and the one-pixel shifts of the
        // light and dark copies.
        setMinimumSize(metrics.horizontalAdvance(text_) + 8, metrics.height() + 6);
    }
    const QString& Text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        // The margin keeps the copies shifted by -1 and +1 inside the widget.
        const QRect area = rect().adjusted(2, 2, -2, -2);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(area.translated(-1, -1), Qt::AlignLeft | Qt::AlignVCenter, text_);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawText(area.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter, text_);
        painter.setPen(Qt::black);
        // The black text is drawn last so it sits on top of both offset copies.
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    QString text_;
};

TAboutFRM::TAboutFRM(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutFRM"));
    setWindowTitle(tr("About"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    productName_ =
        new EmbossedName(ReadVersionValue(QStringLiteral("ProductName"), tr("KOV-8130 Relay Test System Software")));
    productName_->setObjectName(QStringLiteral("ProductName"));
    Version = new QLabel(tr("Version %1").arg(ReadVersionValue(QStringLiteral("FileVersion"), tr("unavailable"))));
    Version->setObjectName(QStringLiteral("Version"));
    Comments = new QLabel(ReadVersionValue(QStringLiteral("Comments"), QString()));
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setWordWrap(true);
    Copyright = new QLabel(ReadVersionValue(
        QStringLiteral("LegalCopyright"),
        tr("Copyright (C) KOV. All rights reserved. This program is protected by copyright law.")));
    Copyright->setObjectName(QStringLiteral("Copyright"));
    Copyright->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new Picture, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(productName_);
    texts->addWidget(Version);
    texts->addWidget(Comments);
    texts->addSpacing(8);
    texts->addWidget(Copyright);
    top->addLayout(texts, 1);
    layout->addLayout(top);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    // The wrapped texts would let the box shrink to their shortest line; it keeps its width, and
    // its height is what the texts need at that width.
    const int width = qMax(420, layout->sizeHint().width());
    // With word-wrapped labels the height is computed for the chosen width; otherwise the layout's
    // plain size hint is used.
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->sizeHint().height();
    setFixedSize(width, height);
}

QString TAboutFRM::ProductName() const
{
    return productName_->Text();
}

}  // namespace kov
