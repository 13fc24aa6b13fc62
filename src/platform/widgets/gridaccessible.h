#pragma once

// What assistive technology reads of a GridView's table: the shown columns in their order (the
// grid's hidden internal columns stay out), a header row whose cells sort when pressed, and
// cells whose name is what they show: text as shown, a status or value-list picture by its
// description, a tick as "seçili" or "seçili değil".

class GridTableView;
class QModelIndex;

// Registers the factory once per process; every GridTableView calls it.
void installGridAccessibility();

// The child number of a cell in the grid's accessible table; -1 for a hidden column.
int gridAccessibleChildIndex(const GridTableView &view, const QModelIndex &index);
