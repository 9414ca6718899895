# The opening of the package tests, sourced by each: package_script NAME
# gives the script fail(), which says "NAME: FAIL: ..." and exits 1, and a
# scratch folder $work that goes when the script exits.
package_script() {
    package_script_name=$1
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
}
fail() {
    echo "$package_script_name: FAIL: $*" >&2
    exit 1
}
