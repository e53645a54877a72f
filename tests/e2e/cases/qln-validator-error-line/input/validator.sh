#!/bin/sh
# A validator that finds an error in every file and leaves its STEP file.
echo "Error(1): cannot map $(basename "$5")"
touch "$6"
exit 0
