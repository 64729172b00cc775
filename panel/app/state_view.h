// A plain view of the panel state, in texts, shown where the panel window will be: the
// link, the access point, its modem or PPPoE link, the addresses and the stations.
#pragma once

#include <QLabel>
#include <QWidget>

#include "panel/core/panel.h"

namespace wlumora {

class StateView : public QWidget, public PanelWindowParts {
    Q_OBJECT

public:
    explicit StateView(Panel& panel);

    void layout(LayoutMode mode) override;
    void repaint() override { refresh(); }
    void pollRepaint() override { refresh(); }
    void bringToFront() override;
    void hide() override { QWidget::hide(); }
    void closeAll() override { close(); }

    // The texts shown, row by row ("label: value").
    QStringList rows() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();

    Panel& panel_;
    QLabel* text_ = nullptr;
};

}  // namespace wlumora
