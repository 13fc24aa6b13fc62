#pragma once

// The bar under a grid that says its rows are filtered: while any header filter is set it shows
// the condition, column by column as the headers read ("Süzülmüş: DURUM = Onaylandı ve KARGO =
// Yurtiçi"), how many of the rows pass ("(145 / 420 satır)") and "Süzmeyi Kaldır", which clears
// every filter. Hidden while no filter is set. A filter outlives a reload of the rows, so without
// the bar the footer's totals could cover a part of the rows with nothing but the header's arrow
// to tell.
// UI thread only.

#include <QFrame>

class GridModel;
class QLabel;
class QPushButton;

class GridFilterBar : public QFrame {
    Q_OBJECT

public:
    // `model` must outlive the bar (the grid owns both).
    explicit GridFilterBar(GridModel &model, QWidget *parent = nullptr);

    // The condition as the bar shows it; empty while no filter is set.
    static QString conditionText(const GridModel &model);

private:
    void refresh();

    GridModel &m_model;
    QLabel *m_text = nullptr; // child
    QPushButton *m_clear = nullptr; // child
};
