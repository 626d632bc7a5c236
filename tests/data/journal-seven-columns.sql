-- A journal written before entries carried a source.
CREATE TABLE IF NOT EXISTS word_entries (
id TEXT PRIMARY KEY,
word TEXT NOT NULL,
definition TEXT NOT NULL,
part_of_speech TEXT NOT NULL,
example TEXT,
date_looked_up REAL NOT NULL,
notes TEXT
);
INSERT INTO word_entries VALUES ('6F9619FF-8B86-D011-B42D-00C04FC964FF', 'serendipity', 'Finding good things by chance.', 'noun', 'A happy serendipity.', 1700000000.5, 'met in a novel');
INSERT INTO word_entries VALUES ('7A1D2E3F-0000-4000-8000-000000000001', 'ephemeral', 'Lasting a very short time.', 'adjective', NULL, 1700000100.25, NULL);
INSERT INTO word_entries VALUES ('not-a-uuid', 'broken', 'A row another program wrote.', 'noun', '', 1700000200, '');
