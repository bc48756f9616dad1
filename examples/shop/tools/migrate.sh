#!/bin/sh
# Applies the database migrations of the shop.
echo "migrating $1"
