-- Local database "cltgridcfg.mdb": default grid columns and label captions,
-- selected by grid name when an operator has no layout of his own on the server.
BEGIN;
CREATE TABLE s_gridcfg (
  recid                 INTEGER PRIMARY KEY AUTOINCREMENT,
  gridname              VARCHAR(50) NOT NULL DEFAULT '',
  m_colno               INTEGER NOT NULL DEFAULT 0,
  m_showflag            INTEGER NOT NULL DEFAULT 1,   -- 1 shown, 0 hidden
  m_colcaption          VARCHAR(50) NOT NULL DEFAULT '',
  m_colwidth            INTEGER NOT NULL DEFAULT 80,
  d_colcaption          VARCHAR(50) NOT NULL DEFAULT '',
  s_truecolname         VARCHAR(50) NOT NULL DEFAULT '',
  s_bycolname           VARCHAR(50) NOT NULL DEFAULT '',
  d_colproperties       INTEGER NOT NULL DEFAULT 0,   -- editor kind 0..8
  d_readonly            INTEGER NOT NULL DEFAULT 1,
  d_decimalplaces       INTEGER NOT NULL DEFAULT 2,
  d_coldisplayformat    VARCHAR(50) NOT NULL DEFAULT '',
  d_footer              INTEGER NOT NULL DEFAULT 0,
  d_totalfooterkind     INTEGER NOT NULL DEFAULT 0,
  d_totalfooterposition INTEGER NOT NULL DEFAULT 0,
  d_groupfooter         INTEGER NOT NULL DEFAULT 0,
  d_groupfooterkind     INTEGER NOT NULL DEFAULT 0,
  d_groupfooterposition INTEGER NOT NULL DEFAULT 0,
  d_group               INTEGER NOT NULL DEFAULT 0,
  d_popupcontrolflag    INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX s_gridcfg_grid ON s_gridcfg (gridname, m_showflag, m_colno);
COMMIT;
