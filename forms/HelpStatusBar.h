#pragma once

#include <QStatusBar>

// The forms' status bar: one text area that shows the help text of the control with the focus. A text longer than
// the bar is wide goes on at the next line (broken between words), never cut; a form makes its bar high enough for
// its longest help text with heightToShow.
class HelpStatusBar : public QStatusBar {
public:
    explicit HelpStatusBar(QWidget *parent = nullptr);

    // Where the text is drawn, for a bar of the given width (its own width when 0): the toolkit's margins of a
    // status bar message, 6 pixels at the left and 12 at the right, less the room of the widgets shown beside it.
    QRect messageRect(int barWidth = 0) const;
    // The least height, and at least `designedHeight`, that shows each of the texts whole at the given width.
    int heightToShow(const QStringList &texts, int barWidth, int designedHeight) const;
    // The height the text takes when broken into lines at the given width of the bar.
    int textHeight(const QString &text, int barWidth = 0) const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
