/* amw.js: plays a recording inside its row of the calls list, served as /amw.js.
   Without this script the play link opens the recording in a page of its own; with it, the
   link puts an audio player into the row's action cell and starts or pauses it. The player
   asks for the recording with Range requests, so it can seek. A new recording played to its
   end is heard: the script posts "heard=NNNN" to the program, and on its "ok" shows the row's
   picture and the summary as a reload would.
   On a phone's screen it also folds the calls list's filter form behind its "Filter" button, so
   that the newest calls stand on the first screen; a form with a refused field stays open.
   It shows "All on this page" for the rows' checkboxes, and the count of new messages before the
   calls list's title. */
(function () {
  'use strict';

  // The heard switch's words on a new recording and on a heard one (the calls list's alt).
  var NEW_ALT = 'Mark as heard';
  var HEARD_ALT = 'Mark as new';

  // "3 new messages" one fewer, in the page's wording.
  function one_fewer(caption) {
    var count = parseInt(caption.textContent.replace(/,/g, ''), 10);
    if (!(count > 0)) return;
    count -= 1;
    caption.textContent = count === 0 ? 'No new messages'
      : count.toLocaleString('en-US') + (count === 1 ? ' new message' : ' new messages');
  }

  function mark_heard(link) {
    var row = link.closest('tr');
    var number = /=(\d{4})$/.exec(link.getAttribute('href'));
    var picture = row && row.cells[0].querySelector('a img');
    if (!number || !picture || picture.alt !== NEW_ALT) return;
    fetch(link.href.split('?')[0], {
      method: 'POST',
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
      body: 'heard=' + number[1],
      credentials: 'same-origin'
    }).then(function (response) { return response.text(); }).then(function (answer) {
      if (answer.trim() !== 'ok' || picture.alt !== NEW_ALT) return;
      var table = row.closest('table');
      picture.src = table.getAttribute('data-heard-picture');
      picture.alt = HEARD_ALT;
      picture.title = HEARD_ALT;
      // A recording judged to hold no message was never in the count.
      var caption = table.querySelector('caption');
      if (caption && !row.querySelector('td.nomessage')) one_fewer(caption);
    }).catch(function () {});
  }

  function player_of(link) {
    var cell = link.parentNode;
    var player = cell.querySelector('audio');
    if (player) return player;
    player = document.createElement('audio');
    player.controls = true;
    player.preload = 'auto';
    player.src = link.href;
    var picture = link.querySelector('img');
    player.setAttribute('aria-label', picture && picture.alt ? picture.alt : 'Recording');
    cell.appendChild(player);
    player.addEventListener('ended', function () { mark_heard(link); });
    return player;
  }

  // One recording at a time: starting one pauses the others.
  function pause_others(current) {
    var players = document.querySelectorAll('td.actions audio');
    for (var i = 0; i < players.length; i++) {
      if (players[i] !== current) players[i].pause();
    }
  }

  // The filter form folded behind its button on a small screen; the button opens and folds it.
  function fold_filter() {
    var button = document.querySelector('button.fold[aria-controls]');
    var form = button && document.getElementById(button.getAttribute('aria-controls'));
    if (!form) return;
    var show = function (open) {
      form.hidden = !open;
      button.setAttribute('aria-expanded', open ? 'true' : 'false');
    };
    button.addEventListener('click', function () { show(form.hidden); });
    if (!window.matchMedia('(max-width: 599px)').matches) return;
    button.hidden = false;
    show(form.querySelector('[aria-invalid="true"]') !== null);
  }
  // "All on this page" checks or clears every row's checkbox of the form for several calls.
  function choose_all() {
    var all = document.querySelector('form.several label.all');
    if (!all) return;
    var box = all.querySelector('input');
    var rows = function () { return document.querySelectorAll('td.pick input[form="several"]'); };
    all.hidden = false;
    box.addEventListener('change', function () {
      var boxes = rows();
      for (var i = 0; i < boxes.length; i++) boxes[i].checked = box.checked;
    });
    document.addEventListener('change', function (event) {
      if (!event.target.matches || !event.target.matches('td.pick input')) return;
      var boxes = rows(), checked = 0;
      for (var i = 0; i < boxes.length; i++) if (boxes[i].checked) checked++;
      box.checked = checked === boxes.length && checked > 0;
      box.indeterminate = checked > 0 && checked < boxes.length;
    });
  }

  // "(3) " before the calls list's title while new messages wait, so a tab in the background
  // shows them; asked of amw_status, the program beside this one, once a minute.
  function count_in_title() {
    if (!document.querySelector('table.calls')) return;
    var title = document.title;
    var status = new URL('amw_status?json', window.location.href).href;
    var ask = function () {
      fetch(status, { credentials: 'same-origin', cache: 'no-store' })
        .then(function (response) { return response.ok ? response.json() : null; })
        .then(function (counts) {
          if (!counts || typeof counts.new_messages !== 'number') return;
          document.title = counts.new_messages > 0 ? '(' + counts.new_messages + ') ' + title : title;
        }).catch(function () {});
    };
    ask();
    window.setInterval(ask, 60000);
  }

  function start() {
    fold_filter();
    choose_all();
    count_in_title();
  }
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', start);
  } else {
    start();
  }

  document.addEventListener('click', function (event) {
    var link = event.target.closest ? event.target.closest('a.play') : null;
    // A click that asks for a new tab or window keeps its meaning.
    if (!link || event.button !== 0 || event.ctrlKey || event.metaKey || event.shiftKey ||
        event.altKey) return;
    event.preventDefault();
    var player = player_of(link);
    if (player.paused) {
      pause_others(player);
      player.play();
    } else {
      player.pause();
    }
  });
})();
