-- The demo catalogue of the catalogue server: fields by number, values by
-- record. Field numbers follow the server's layout (18 title, 19 author,
-- 14 record id, 16 and 17 standard numbers, 8 subject, 9 classification).
CREATE TABLE FIELDS (NUM INTEGER PRIMARY KEY, ALIAS TEXT NOT NULL);
CREATE TABLE FIELDVALUES (REC INTEGER NOT NULL, FIELD INTEGER NOT NULL, VALUE TEXT);
CREATE INDEX FIELDVALUES_FIELD ON FIELDVALUES (FIELD, VALUE);
INSERT INTO FIELDS VALUES (8, 'SOGGETTO'), (9, 'DEWEY'), (14, 'BID'), (16, 'ISBN'), (17, 'ISSN'),
  (18, 'TITOLO'), (19, 'AUTORE');
INSERT INTO FIELDVALUES VALUES
  (1, 14, 'IT\ICCU\0001'), (1, 18, 'I promessi sposi'), (1, 19, 'Manzoni, Alessandro'), (1, 9, '853.7'),
  (1, 8, 'Romanzo storico'),
  (2, 14, 'IT\ICCU\0002'), (2, 18, 'Il nome della rosa'), (2, 19, 'Eco, Umberto'), (2, 9, '853.914'),
  (2, 16, '8845207052'),
  (3, 14, 'IT\ICCU\0003'), (3, 18, 'Il barone rampante'), (3, 19, 'Calvino, Italo'), (3, 9, '853.914'),
  (4, 14, 'IT\ICCU\0004'), (4, 18, 'La coscienza di Zeno'), (4, 19, 'Svevo, Italo'), (4, 9, '853.912'),
  (5, 14, 'IT\ICCU\0005'), (5, 18, 'Città invisibili'), (5, 19, 'Calvino, Italo'), (5, 9, '853.914');
