-- Local database "cltprintcfg.mdb": the catalogue of print styles of this
-- workstation; each row names a template file in the "Print" folder.
BEGIN;
CREATE TABLE printcfg (
  RecID         INTEGER PRIMARY KEY AUTOINCREMENT,
  stylename     VARCHAR(50) NOT NULL DEFAULT '',
  DefaultName   VARCHAR(50) NOT NULL DEFAULT '',
  MydefineName  VARCHAR(50) NOT NULL DEFAULT '',
  PrintFile     VARCHAR(255) NOT NULL DEFAULT '',
  remark        VARCHAR(50) NOT NULL DEFAULT '',
  -- A yes/no mark stored as -1 (yes) and 0 (no): "order by defaultstyle"
  -- must put the default styles first.
  defaultstyle  INTEGER NOT NULL DEFAULT 0 CHECK (defaultstyle IN (0, -1)),
  curno         INTEGER NOT NULL DEFAULT 0,
  flag1         INTEGER NOT NULL DEFAULT 0,
  flag2         INTEGER NOT NULL DEFAULT 0,
  qty           INTEGER NOT NULL DEFAULT 2,
  postop        VARCHAR(50),
  postdatetime  DATETIME,
  postaccountid INTEGER
);
CREATE INDEX printcfg_type ON printcfg (flag1, flag2, curno);
COMMIT;
