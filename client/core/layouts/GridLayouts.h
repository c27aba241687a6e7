#pragma once
// Each operator's column layout of each grid: his rows of "aa_stafflvcfg" on
// the server, or the default rows of the local "s_gridcfg" when he has none,
// and the label captions of the record editors taken from the same rows.
//
// The loads fill the data module's shared tables (FDM_GridCfg, FDM_LabelCfg)
// and run on a job's thread. Two jobs may use one of them at once, so each has
// its lock (Clt_DM1->Lock_GridCfg / Lock_LabelCfg), held from the load to the
// last use of its rows: ReadGridLayout does all of that for a column job,
// ReadLabelCaptions for a record editor's label job. The label functions over
// FDM_LabelCfg below take its lock themselves for their own step; a caller
// that calls them in turn must not hold it.
#include <QList>
#include <QString>

#include "client/core/layouts/GridColumnBuilder.h"

class QWidget;

namespace qv {

class HttpClient;
class MemTable;

// ---- what is sent ----
// "staffid=N and gridname='G'" [+ " and m_showflag=1"]. The grid name is one
// of the program's fixed names; it is quoted all the same.
QString GridCfgCondition(int staffId, const QString& gridName, bool visibleOnly);
// "m_colno asc" for the shown rows, "m_showflag desc,m_colno asc" for all.
QString GridCfgSort(bool visibleOnly);

// ---- the loads into any table (the data module's ones below use these) ----
// The operator's rows from the server; the local defaults when none came
// (no rows, or the read failed).
void LoadGridCfgInto(MemTable& dest, HttpClient& http, int staffId, const QString& gridName, bool visibleOnly);
// The default rows of the local grid database: visible only, shown rows by
// m_colno; otherwise all, hidden ones first. A failed read leaves dest closed.
void LoadLocalGridCfgInto(MemTable& dest, const QString& gridName, bool visibleOnly);

// ---- the data module's tables ----
void LoadGridCfg(const QString& gridName, bool visibleOnly);   // FDM_GridCfg
// FDM_LabelCfg, under its lock: the operator's shown rows, or every local
// default row (hidden ones too: they still rename labels).
void LoadLabelCfg(const QString& gridName);

// ---- label captions ----
// The first row (storage order) whose d_colcaption + "：" is exactly the
// caption gives m_colcaption + "："; no row gives an empty text.
QString LookupLabelCaption(const MemTable& rows, const QString& caption);
QString LookupLabelCaption(const QString& caption);  // over FDM_LabelCfg, under its lock
// Gives the plain labels inside the container (nested containers included)
// their configured captions. Left alone: labels of derived classes, hidden
// labels, "LB_UpdateLog", "LB_GoodsItem", "LB_BillTitle", "LB_RightMsg" and
// any name containing "LB_FixedFlag". A closed table changes nothing; an open
// one without a matching row blanks the label. Main thread only.
void ApplyLabelCaptions(QWidget* container, const MemTable& rows);
void ApplyLabelCaptions(QWidget* container);  // over FDM_LabelCfg, under its lock

// ---- the label job ----
// Job thread: loads the grid's label rows into FDM_LabelCfg and then,
// synchronised, gives the labels of each panel their captions, holding the
// table's lock all along, so another editor's load cannot slip in between.
// The panels belong to the job's window (its closed window skips the step).
void ReadLabelCaptions(const QString& gridName, const QList<QWidget*>& panels);

// ---- the column job ----
// Locks FDM_GridCfg, loads the shown rows of the grid, builds the layout from
// them and closes the table again. Job thread; the window applies the result
// to its grid in a synchronised step.
GridLayout ReadGridLayout(const QString& gridName, const QString& keyFields, bool grouping);

}  // namespace qv
