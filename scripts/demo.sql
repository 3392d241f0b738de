-- The demo databases of the sandbox and of the tests.
SET NAMES utf8mb4;
DROP DATABASE IF EXISTS orrery_demo;
CREATE DATABASE orrery_demo CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
USE orrery_demo;

CREATE TABLE customers (
    id INT PRIMARY KEY,
    name VARCHAR(100) NOT NULL,
    city VARCHAR(100) NULL,
    note TEXT NULL
) ENGINE=InnoDB;

-- NULLs and empty strings, Chinese and accented Latin, a tab and a line break.
INSERT INTO customers VALUES
    (1, 'Ada Lovelace', 'London', 'first customer'),
    (2, 'Zoë Ångström', 'Malmö', ''),
    (3, '张伟', '北京', NULL),
    (4, 'Émile Zola', NULL, 'tab\there and a line\nbreak'),
    (5, '', '', NULL);

CREATE TABLE orders (
    id INT PRIMARY KEY AUTO_INCREMENT,
    customer_id INT NOT NULL,
    amount DECIMAL(10,2) NOT NULL,
    placed DATE NOT NULL,
    KEY idx_customer (customer_id)
) ENGINE=InnoDB;

-- A few hundred rows.
INSERT INTO orders (customer_id, amount, placed)
WITH RECURSIVE seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < 300)
SELECT (n % 5) + 1, ROUND(n * 3.25, 2), DATE('2026-01-01') + INTERVAL (n % 365) DAY FROM seq;

CREATE TABLE products (
    code CHAR(4) PRIMARY KEY,
    title VARCHAR(60) NOT NULL,
    price DECIMAL(8,2) NULL
) ENGINE=InnoDB;
INSERT INTO products VALUES ('A001', 'Telescope', 249.00), ('A002', 'Star chart', 12.50),
    ('A003', 'Orrery kit', NULL);

CREATE VIEW customer_totals AS
    SELECT c.id, c.name, COUNT(o.id) AS orders, SUM(o.amount) AS total
    FROM customers c LEFT JOIN orders o ON o.customer_id = c.id
    GROUP BY c.id, c.name;

DELIMITER //
CREATE PROCEDURE orders_between(IN first_day DATE, IN last_day DATE)
BEGIN
    SELECT * FROM orders WHERE placed BETWEEN first_day AND last_day ORDER BY placed;
END//
CREATE PROCEDURE customer_count()
BEGIN
    SELECT COUNT(*) AS customers FROM customers;
END//
CREATE FUNCTION order_total(customer INT) RETURNS DECIMAL(12,2)
    READS SQL DATA
BEGIN
    RETURN (SELECT COALESCE(SUM(amount), 0) FROM orders WHERE customer_id = customer);
END//
DELIMITER ;

-- A second database whose name holds a backquote, a single quote and a minus sign.
DROP DATABASE IF EXISTS `odd``name'-db`;
CREATE DATABASE `odd``name'-db` CHARACTER SET utf8mb4;
USE `odd``name'-db`;
CREATE TABLE `it's;here` (id INT PRIMARY KEY, label VARCHAR(40));
INSERT INTO `it's;here` VALUES (1, 'one'), (2, 'two');
CREATE TABLE plain (id INT PRIMARY KEY);
INSERT INTO plain VALUES (7);
