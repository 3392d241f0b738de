-- Tables covering the column types, attributes, indexes, keys and options
-- MariaDB 10.11 has. Made afresh in two databases of their own: type_corpus
-- and type_corpus_ref (the target of a foreign key across databases).
DROP DATABASE IF EXISTS type_corpus;
DROP DATABASE IF EXISTS type_corpus_ref;
CREATE DATABASE type_corpus_ref CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
CREATE DATABASE type_corpus CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;

CREATE TABLE type_corpus_ref.owner (
  id INT UNSIGNED NOT NULL PRIMARY KEY,
  label VARCHAR(40) NOT NULL
) ENGINE=InnoDB;

USE type_corpus;

CREATE TABLE int_types (
  a TINYINT, b SMALLINT, c MEDIUMINT, d INT, e BIGINT,
  f TINYINT UNSIGNED, g SMALLINT UNSIGNED ZEROFILL, h INT(5) ZEROFILL, i BIGINT UNSIGNED NOT NULL DEFAULT 0,
  j INT NOT NULL DEFAULT -1
) ENGINE=InnoDB;

CREATE TABLE auto_key (
  id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  note VARCHAR(20)
) ENGINE=InnoDB AUTO_INCREMENT=1000;

CREATE TABLE decimal_types (
  a DECIMAL, b DECIMAL(5,2), c DECIMAL(65,30), d DECIMAL(10,0) UNSIGNED, e NUMERIC(8,3) NOT NULL DEFAULT 1.500
) ENGINE=InnoDB;

CREATE TABLE float_types (
  a FLOAT, b FLOAT(7,3), c DOUBLE, d DOUBLE(22,5), e REAL, f DOUBLE UNSIGNED, g FLOAT DEFAULT 0.5
) ENGINE=InnoDB;

CREATE TABLE bit_bool (
  a BIT, b BIT(12) DEFAULT b'101', c BOOLEAN DEFAULT TRUE
) ENGINE=InnoDB;

CREATE TABLE temporal_types (
  a DATE, b TIME, c TIME(3), d DATETIME, e DATETIME(6), f TIMESTAMP NULL, g YEAR
) ENGINE=InnoDB;

CREATE TABLE temporal_defaults (
  id INT NOT NULL PRIMARY KEY,
  created DATETIME(6) NOT NULL DEFAULT CURRENT_TIMESTAMP(6),
  changed TIMESTAMP(6) NOT NULL DEFAULT CURRENT_TIMESTAMP(6) ON UPDATE CURRENT_TIMESTAMP(6),
  seen TIMESTAMP NULL DEFAULT NULL ON UPDATE CURRENT_TIMESTAMP,
  day DATE DEFAULT '2000-01-01',
  at_time TIME(2) DEFAULT '12:30:00.25'
) ENGINE=InnoDB;

CREATE TABLE char_types (
  a CHAR(1), b CHAR(20) NOT NULL DEFAULT '', c VARCHAR(255), d VARCHAR(100) CHARACTER SET latin1 COLLATE latin1_swedish_ci,
  e BINARY(16), f VARBINARY(300), g NATIONAL CHAR(5), h VARCHAR(10) COLLATE utf8mb4_bin
) ENGINE=InnoDB;

CREATE TABLE text_blob_types (
  a TINYTEXT, b TEXT, c MEDIUMTEXT, d LONGTEXT, e TINYBLOB, f BLOB, g MEDIUMBLOB, h LONGBLOB,
  i TEXT CHARACTER SET ascii, j TEXT DEFAULT 'text default'
) ENGINE=InnoDB;

CREATE TABLE enum_set_types (
  a ENUM('one','two','three'),
  b ENUM('it''s','a,b','back\\slash','') NOT NULL DEFAULT 'a,b',
  c SET('x','y;z','q''uote') DEFAULT 'x,q''uote',
  d ENUM('A','B') CHARACTER SET utf8mb4 COLLATE utf8mb4_bin
) ENGINE=InnoDB;

CREATE TABLE json_types (
  id INT NOT NULL PRIMARY KEY,
  doc JSON,
  doc2 LONGTEXT CHARACTER SET utf8mb4 COLLATE utf8mb4_bin CHECK (json_valid(doc2))
) ENGINE=InnoDB;

CREATE TABLE inet_uuid_types (
  a INET4, b INET6, c UUID, d INET6 NOT NULL DEFAULT '::1', e UUID DEFAULT '00000000-0000-0000-0000-000000000001'
) ENGINE=InnoDB;

CREATE TABLE geometry_types (
  id INT NOT NULL PRIMARY KEY,
  g GEOMETRY, p POINT, l LINESTRING, pg POLYGON, mp MULTIPOINT, ml MULTILINESTRING, mpg MULTIPOLYGON, gc GEOMETRYCOLLECTION,
  loc POINT NOT NULL,
  SPATIAL KEY loc_index (loc)
) ENGINE=InnoDB;

CREATE TABLE generated_columns (
  a INT, b INT,
  total INT GENERATED ALWAYS AS (a + b) VIRTUAL,
  product BIGINT AS (a * b) PERSISTENT,
  label VARCHAR(40) AS (CONCAT('a=', a, ', b=''', b, '''')) STORED,
  KEY product_index (product)
) ENGINE=InnoDB;

CREATE TABLE quoted_defaults (
  a VARCHAR(30) DEFAULT 'it''s',
  b VARCHAR(30) DEFAULT 'a "quoted" word',
  c VARCHAR(30) DEFAULT 'back\\slash',
  d VARCHAR(30) DEFAULT 'semi;colon, comma',
  e VARCHAR(30) DEFAULT '',
  f VARCHAR(30) DEFAULT 'NULL',
  g VARCHAR(30) NOT NULL DEFAULT '0'
) ENGINE=InnoDB;

CREATE TABLE expression_defaults (
  a INT DEFAULT (1 + 2),
  b VARCHAR(36) DEFAULT UUID(),
  c DOUBLE DEFAULT RAND(),
  d DATE DEFAULT (CURRENT_DATE + INTERVAL 1 DAY),
  e VARCHAR(20) DEFAULT (CONCAT('x', 'y')),
  f DATETIME(3) DEFAULT CURRENT_TIMESTAMP(3)
) ENGINE=InnoDB;

CREATE TABLE invisible_columns (
  id INT NOT NULL PRIMARY KEY,
  hidden INT INVISIBLE DEFAULT 7,
  shown INT
) ENGINE=InnoDB;

CREATE TABLE column_comments (
  a INT COMMENT 'plain comment',
  b INT COMMENT 'it''s a "comment", with; marks'
) ENGINE=InnoDB COMMENT='table''s comment';

CREATE TABLE composite_indexes (
  a INT NOT NULL, b INT NOT NULL, c VARCHAR(50), d VARCHAR(200),
  PRIMARY KEY (a, b),
  UNIQUE KEY c_d (c, d),
  KEY b_a (b, a),
  KEY d_prefix (d(20)),
  KEY desc_index (c DESC, a ASC)
) ENGINE=InnoDB;

CREATE TABLE index_options (
  a INT, b INT, c INT,
  KEY commented (a) COMMENT 'index comment',
  KEY ignored_index (b) IGNORED,
  UNIQUE KEY `odd name ``x``` (c)
) ENGINE=InnoDB;

CREATE TABLE fulltext_table (
  id INT NOT NULL PRIMARY KEY,
  title VARCHAR(200),
  body TEXT,
  FULLTEXT KEY title_body (title, body)
) ENGINE=InnoDB;

CREATE TABLE self_reference (
  id INT NOT NULL PRIMARY KEY,
  parent_id INT,
  KEY parent_id (parent_id),
  CONSTRAINT parent_fk FOREIGN KEY (parent_id) REFERENCES self_reference (id) ON DELETE SET NULL ON UPDATE CASCADE
) ENGINE=InnoDB;

CREATE TABLE parent_table (
  a INT NOT NULL, b INT NOT NULL,
  PRIMARY KEY (a, b)
) ENGINE=InnoDB;

CREATE TABLE child_table (
  id INT NOT NULL PRIMARY KEY,
  pa INT, pb INT, owner_id INT UNSIGNED,
  KEY pa_pb (pa, pb),
  CONSTRAINT child_parent FOREIGN KEY (pa, pb) REFERENCES parent_table (a, b) ON DELETE CASCADE,
  CONSTRAINT child_owner FOREIGN KEY (owner_id) REFERENCES type_corpus_ref.owner (id) ON DELETE RESTRICT
) ENGINE=InnoDB;

CREATE TABLE check_constraints (
  a INT CHECK (a > 0),
  b INT,
  CONSTRAINT b_small CHECK (b < 100)
) ENGINE=InnoDB;

CREATE TABLE myisam_table (
  id INT NOT NULL AUTO_INCREMENT,
  t VARCHAR(10),
  PRIMARY KEY (id)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

CREATE TABLE aria_table (
  id INT NOT NULL,
  t VARCHAR(10)
) ENGINE=Aria ROW_FORMAT=PAGE TRANSACTIONAL=1;

CREATE TABLE row_format_table (
  id INT NOT NULL PRIMARY KEY,
  t VARCHAR(10)
) ENGINE=InnoDB ROW_FORMAT=COMPRESSED;

CREATE TABLE latin1_table (
  id INT NOT NULL PRIMARY KEY,
  t VARCHAR(10),
  u VARCHAR(10) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_german1_ci;

CREATE TABLE partitioned_table (
  id INT NOT NULL,
  made DATE NOT NULL,
  PRIMARY KEY (id, made)
) ENGINE=InnoDB
PARTITION BY RANGE (YEAR(made)) (
  PARTITION p2020 VALUES LESS THAN (2021),
  PARTITION pmax VALUES LESS THAN MAXVALUE
);

CREATE TABLE system_versioned (
  id INT NOT NULL PRIMARY KEY,
  v INT
) ENGINE=InnoDB WITH SYSTEM VERSIONING;

CREATE TABLE `odd ``name`` table` (
  `col with space` INT,
  `col``tick` VARCHAR(5),
  `select` INT
) ENGINE=InnoDB;

CREATE TABLE no_key_table (
  a INT
) ENGINE=InnoDB;

CREATE TABLE unicode_names (
  `naïve` INT,
  `列` VARCHAR(10) DEFAULT 'ü'
) ENGINE=InnoDB;

CREATE TABLE memory_table (
  id INT NOT NULL,
  t VARCHAR(10),
  KEY id_hash (id) USING HASH
) ENGINE=MEMORY;

CREATE SEQUENCE number_sequence;

CREATE TABLE sequence_user (
  id INT NOT NULL PRIMARY KEY,
  n INT DEFAULT (NEXT VALUE FOR number_sequence)
) ENGINE=InnoDB;
