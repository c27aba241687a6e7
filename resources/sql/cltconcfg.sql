-- Local database "cltconcfg.mdb": the application server this workstation
-- connects to. The connection dialog keeps its choice in the first row.
BEGIN;
CREATE TABLE srvcfg (
  srvflag INTEGER NOT NULL DEFAULT 0,   -- connection mode: 0 address, 1 domain name, 2 account
  srvname VARCHAR(255) NOT NULL DEFAULT '',
  srvport INTEGER NOT NULL DEFAULT 6222,
  srvpwd  VARCHAR(255) NOT NULL DEFAULT ''  -- access code of the server
);
COMMIT;
