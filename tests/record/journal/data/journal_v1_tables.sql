-- The tables of a run journal as the first version of the program wrote them (user_version 1).
CREATE TABLE run(id INTEGER PRIMARY KEY, started TEXT NOT NULL, ended TEXT, ending TEXT NOT NULL DEFAULT 'open',
  interval REAL NOT NULL, upper REAL NOT NULL, lower REAL NOT NULL, first_index INTEGER NOT NULL,
  start_elapsed REAL NOT NULL, continues INTEGER NOT NULL DEFAULT 0);
CREATE TABLE run_channel(run INTEGER NOT NULL, ch INTEGER NOT NULL, present INTEGER NOT NULL,
  control_volt REAL NOT NULL, serial TEXT NOT NULL, PRIMARY KEY(run, ch)) WITHOUT ROWID;
CREATE TABLE point(run INTEGER NOT NULL, idx INTEGER NOT NULL, time REAL NOT NULL,
  v0 REAL, v1 REAL, v2 REAL, v3 REAL, v4 REAL, v5 REAL, v6 REAL, v7 REAL, PRIMARY KEY(run, idx)) WITHOUT ROWID;
PRAGMA user_version = 1;
