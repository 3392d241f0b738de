-- A small database of what a dump must carry across: every kind of column,
-- names that need quoting, NULL beside empty values, bytes of every value,
-- computed columns, an engine without transactions, views that read views,
-- stored programs whose text holds the usual delimiters, an event and a
-- sequence. Loaded into a database of the test's choosing.

SET NAMES utf8mb4;
SET time_zone = '+00:00';
-- Row 0 of `types` keeps its 0.
SET sql_mode = CONCAT(@@sql_mode, ',NO_AUTO_VALUE_ON_ZERO');

CREATE TABLE `types` (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  ti TINYINT, si SMALLINT UNSIGNED, mi MEDIUMINT, bi BIGINT, bu BIGINT UNSIGNED,
  de DECIMAL(20,6), fl FLOAT, db DOUBLE, bt BIT(10), yr YEAR,
  da DATE, dt DATETIME(6), ts TIMESTAMP NULL DEFAULT NULL, tm TIME(3),
  ch CHAR(5), vc VARCHAR(200), tx TEXT, lt LONGTEXT,
  bn BINARY(4), vb VARBINARY(50), bl BLOB, lb LONGBLOB,
  en ENUM('a','b''c','d e'), st SET('x','y','z'),
  js JSON, ge GEOMETRY, pt POINT,
  l1 VARCHAR(20) CHARACTER SET latin1,
  zf INT(6) UNSIGNED ZEROFILL
) ENGINE=InnoDB AUTO_INCREMENT=1000 DEFAULT CHARSET=utf8mb4;

INSERT INTO `types` (id, ti, si, mi, bi, bu, de, fl, db, bt, yr, da, dt, ts, tm, ch, vc, tx, lt, bn, vb, bl, lb, en, st, js, ge, pt, l1, zf) VALUES
(0, -128, 65535, -8388608, -9223372036854775808, 18446744073709551615, -12345678901234.123456, 1.5, 2.2250738585072014e-308,
 b'1010101010', 1901, '1000-01-01', '9999-12-31 23:59:59.999999', '1970-01-01 00:00:01', '-838:59:59.000',
 'abc', 'quote '' backslash \\ tab \t nl \n cr \r zero \0 end', 'ünïcödé ☃ 𝄞 emoji 😀', REPEAT('long ', 1000),
 X'00FF0A5C', X'0027225C0D0A1A00', X'DEADBEEF00', X'00010203',
 'b''c', 'x,z', '{"k": [1, "two", null]}', ST_GeomFromText('POLYGON((0 0,10 0,10 10,0 10,0 0))'), POINT(1.5, -2.25),
 'café', 42),
(1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
 NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
(2, 0, 0, 0, 0, 0, 0, 0, 0, b'0', 2155, '2024-02-29', '2024-02-29 12:00:00', '2038-01-19 03:14:07', '00:00:00',
 '', '', '', '', X'00000000', X'', X'', X'', 'a', '', '[]', NULL, NULL, '', 0),
(3, 1, 2, 3, 4, 5, 0.000001, -3.25, 1e300, b'1111111111', 2000, '2000-01-01', '2000-01-01 00:00:00', NULL, '838:59:59',
 'NULL', 'NULL', '\\N', 'a;b;;c$$d//e', X'5C4E0000', X'4E554C4C', X'3B3B', X'2F2F', 'd e', 'x,y,z', '"s"', NULL, NULL,
 NULL, 7);

-- Names that need quoting, a computed column of each kind, a column the
-- server hides from SELECT *, and a default the server computes.
CREATE TABLE `odd ``name`` ; -- x` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `col;umn` VARCHAR(20) NOT NULL DEFAULT 'it''s',
  `sum ``v``` INT AS (LENGTH(`col;umn`) * 2) VIRTUAL,
  `sum s` VARCHAR(30) AS (CONCAT(`col;umn`, `made`)) PERSISTENT,
  `hidden` INT INVISIBLE DEFAULT 5,
  `made` DATETIME DEFAULT CURRENT_TIMESTAMP,
  KEY `k ``1` (`col;umn`)
) ENGINE=InnoDB;
INSERT INTO `odd ``name`` ; -- x` (`id`, `col;umn`, `hidden`, `made`) VALUES
(1, 'a', 1, '2020-01-01 00:00:00'), (2, '', 2, '2020-01-02 00:00:00'), (5, '*/ --', NULL, NULL);

-- No transactions: the snapshot does not cover it.
CREATE TABLE `plain` (
  k INT NOT NULL PRIMARY KEY,
  v VARCHAR(10)
) ENGINE=MyISAM;
INSERT INTO `plain` VALUES (1, 'one'), (2, NULL), (3, '');

-- Rows that refer to each other across tables: loaded in any order only
-- with the foreign-key checks off.
SET FOREIGN_KEY_CHECKS = 0;
CREATE TABLE `child` (
  id INT PRIMARY KEY,
  parent INT,
  CONSTRAINT fk_parent FOREIGN KEY (parent) REFERENCES `parent` (id)
) ENGINE=InnoDB;
CREATE TABLE `parent` (
  id INT PRIMARY KEY,
  favourite INT,
  CONSTRAINT fk_favourite FOREIGN KEY (favourite) REFERENCES `child` (id)
) ENGINE=InnoDB;
INSERT INTO `child` VALUES (10, 1), (11, 1);
INSERT INTO `parent` VALUES (1, 10);
SET FOREIGN_KEY_CHECKS = 1;

CREATE TABLE `empty table` (a INT) ENGINE=InnoDB;

CREATE SEQUENCE `seq` START WITH 100 INCREMENT BY 5;
SELECT NEXTVAL(`seq`);
SELECT NEXTVAL(`seq`);

-- Views that read views: `a view` reads `b view`, which sorts after it.
CREATE VIEW `z base` AS SELECT id, vc FROM `types`;
CREATE VIEW `b view` AS SELECT id, vc AS `text ``x` FROM `z base` WHERE id > 0;
CREATE VIEW `a view` AS SELECT COUNT(*) AS n FROM `b view`;

DELIMITER ;;
CREATE FUNCTION `half;;`(x INT) RETURNS INT DETERMINISTIC
BEGIN
  -- a comment with ;; and $$ and //
  RETURN x DIV 2;
END;;
CREATE PROCEDURE `fill`(IN n INT)
  COMMENT 'adds ;; rows $$'
BEGIN
  DECLARE i INT DEFAULT 0;
  WHILE i < n DO
    INSERT INTO `plain` (k, v) VALUES (1000 + i, ';;');
    SET i = i + 1;
  END WHILE;
END;;
CREATE TRIGGER `count ins` BEFORE INSERT ON `plain` FOR EACH ROW SET NEW.v = COALESCE(NEW.v, 'trig;;')
;;
CREATE TRIGGER `second` BEFORE INSERT ON `plain` FOR EACH ROW FOLLOWS `count ins` SET NEW.k = NEW.k + 0;;
CREATE EVENT `tidy` ON SCHEDULE EVERY 1 DAY STARTS '2030-01-01 00:00:00' DISABLE
  DO DELETE FROM `plain` WHERE k > 100000;;
DELIMITER ;

-- A view that calls a stored function: made only once the function is there.
CREATE VIEW `calls half` AS SELECT `half;;`(10) AS h;
