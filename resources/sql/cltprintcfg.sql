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
-- One default style of each type, so that a new installation prints at once.
-- Their templates are the samples of "Print_bak", which the build copies into
-- "Print" under these names. Never uploaded (postdatetime NULL): the home page
-- offers a server's style of the same file name in their place.
INSERT INTO printcfg (stylename, DefaultName, MydefineName, PrintFile, remark, defaultstyle, curno, flag1, flag2, qty)
VALUES ('默认收据', '收据', '收据', 'ss_receipt1.fr3', '安装时的默认样式', -1, 1, 0, 0, 2),
       ('默认收押金', '收押金', '收押金', 'ss_deposit_s1.fr3', '安装时的默认样式', -1, 1, 0, 1, 2),
       ('默认退押金', '退押金', '退押金', 'ss_deposit_t1.fr3', '安装时的默认样式', -1, 1, 0, 2, 2);
COMMIT;
