/* amw.js: plays a recording inside its row of the calls list, served as /amw.js.
   Without this script the play link opens the recording in a page of its own; with it, the
   link puts an audio player into the row's action cell and starts or pauses it. The player
   asks for the recording with Range requests, so it can seek. */
(function () {
  'use strict';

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
    return player;
  }

  // One recording at a time: starting one pauses the others.
  function pause_others(current) {
    var players = document.querySelectorAll('td.actions audio');
    for (var i = 0; i < players.length; i++) {
      if (players[i] !== current) players[i].pause();
    }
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
