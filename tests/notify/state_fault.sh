# state_fault.sh KIND break|mend DATA: makes amw_notify's state in DATA unsavable in one way, or
# mends it. Run by the state group, and as a step of its sendmail command (then as the user
# amw_notify runs as, who owns DATA).
#   lock-link   a dangling link in place of the state's lock .amw_notify.dat.lock
#   full-disk   DATA (a small tmpfs of its own) filled up
#   read-only   DATA not writable for its owner
#   directory   a directory in place of amw_notify.dat (the file kept aside, put back to mend)
set -eu
kind=$1 step=$2 data=$3
case $kind:$step in
  lock-link:break) rm -f "$data/.amw_notify.dat.lock" && ln -s /nonexistent/lock "$data/.amw_notify.dat.lock" ;;
  lock-link:mend) rm -f "$data/.amw_notify.dat.lock" ;;
  full-disk:break) dd if=/dev/zero of="$data/.filler" bs=64k 2>/dev/null || true ;;
  full-disk:mend) rm -f "$data/.filler" ;;
  read-only:break) chmod 555 "$data" ;;
  read-only:mend) chmod 755 "$data" ;;
  directory:break) mv "$data/amw_notify.dat" "$data/.kept" && mkdir "$data/amw_notify.dat" ;;
  directory:mend) rmdir "$data/amw_notify.dat" && mv "$data/.kept" "$data/amw_notify.dat" ;;
  *) echo "state_fault.sh: unknown $kind $step" >&2; exit 2 ;;
esac
